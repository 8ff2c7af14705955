#pragma once
// Asking the system to power off, through logind on the system bus (Qt D-Bus,
// no window needed): the window's interactions and a run without a window
// carry out "更新完成自动关机" with it.
namespace pm {

// A normal (not forced) power-off, which the system may refuse or ask
// authorisation for; false when there is no system bus or it refused.
// Blocks for up to 30 seconds while the system decides.
bool RequestSystemPowerOff();

}  // namespace pm
