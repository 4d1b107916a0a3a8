#pragma once
/// The on-screen control's reading; only Tap (held up) and Release (let go) are produced.
enum class Response : int { Tap = 0, Release = 1, Clicked = 2, none = 3 };

/// What the ground ray under the surfer hits.
enum class Surface : int { None = 0, Land = 1, Skate = 2 };
