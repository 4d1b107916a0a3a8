#include "game/lobby/beach_ball.hpp"

#include "engine/physics/rigidbody_2d.hpp"

TL_REGISTER_COMPONENT(BeachBall);

void BeachBall::Describe(tl::FieldSet<BeachBall>& f) {
  f.Field("upImpulse", &BeachBall::upImpulse)
      .Field("sideImpulse", &BeachBall::sideImpulse)
      .Field("spinImpulse", &BeachBall::spinImpulse);
}

void BeachBall::OnPointerDown(tl::PointerEventData& data) { Knock(data.position.x); }

void BeachBall::Knock(float screenX) {
  tl::Rigidbody2D* body = GetComponent<tl::Rigidbody2D>();
  if (!body) return;
  // Canvas world x runs with screen x, so the side away from the finger is the sign of the gap.
  const float side = body->position().x >= screenX ? 1.f : -1.f;
  body->AddForce({side * sideImpulse, upImpulse}, tl::ForceMode2D::Impulse);
  body->AddTorque(-side * spinImpulse, tl::ForceMode2D::Impulse);
}
