// The layout page's toolbar pictures, drawn for the current device pixel
// ratio so that they stay sharp at any scale.
#pragma once

#include <QIcon>

namespace plakora {

// By command id: 32789, 32790 (rotate), 32794, 32792 (portrait, landscape),
// 1089 (synchronise), 1083 (arrange; frame 0 to 7 turns it while it runs),
// 1068 (printer), 1034 (preferences), 1023 (set), 32804, 32805 (pages).
QIcon layoutIcon(int commandId, int frame = 0);

} // namespace plakora
