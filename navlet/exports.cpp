// The library's entry points.
#include <new>

#include "navlet/browser_plugin.h"
#include "navlet/messages.h"

namespace navlet {

// Null when memory runs out. Give the result back through ReleasePluginInterface.
IBrowserPlugin* GetPluginInterface() { return new (std::nothrow) BrowserPlugin; }

// Null is ignored, so a failed GetPluginInterface needs no special case.
void ReleasePluginInterface(IBrowserPlugin* plugin) {
    if (plugin)
        plugin->Destroy(1);
}

void SetMessageHandler(MessageHandler handler, void* context) {
    setMessageHandler(handler, context);
}

} // namespace navlet
