#pragma once
#include <string>

namespace tl {

class GameObject;
class Transform;

/// Builds the effect document at `resourcePath` of the build's resources ("GameVfx/Magnet") under
/// `parent` (a root of the active scene when null), the way a prefab document is built. Null when the
/// engine has no resources, the document is missing or is not a JSON object; the reason goes to the
/// log and to `error`. Problems inside the document are logged with its path, and what can be built is.
GameObject* InstantiateEffect(const std::string& resourcePath, Transform* parent = nullptr, std::string* error = nullptr);

}  // namespace tl
