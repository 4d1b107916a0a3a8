#include "engine/ui/event_trigger.hpp"

namespace tl {

TL_REGISTER_COMPONENT(EventTrigger);

}  // namespace tl
