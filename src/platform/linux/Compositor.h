#pragma once

namespace corvane {

// Whether windows with transparent parts are composited over what lies behind them. Without
// a compositing manager on X11, transparent pixels show as black.
bool windowsCanBeTranslucent();

} // namespace corvane
