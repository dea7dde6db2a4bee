#include "bridge/library_entry.h"

#include <mutex>

#include "bridge/class_cache.h"
#include "coms/coms_helper.h"
#include "coms/coms_settings.h"
#include "core/library_init.h"
#include "core/mem_trace_link.h"
#include "dir/dir_xlators.h"
#include "dir/net_client_settings.h"
#include "dir/net_client_spi.h"
#include "dir/net_client_thread.h"
#include "dir/network_provider.h"
#include "core/properties.h"
#include "mesg/message_base.h"
#include "mesg/message_settings.h"
#include "mesg/object_types.h"
#include "mesg/translatable.h"
#include "principal/principal_xlator.h"
#include "sel/assignable.h"
#include "sel/function.h"
#include "sel/prototype_registry.h"
#include "values/script_hooks.h"
#include "values/value_xlators.h"

namespace tessary {

namespace {

void registerXlators(std::span<const XlatorEntry> table) {
  for (const XlatorEntry& e : table) MessageBase::registerObjectXlator(e.type, e.fn);
}

void compose() {
  // A memory tracer in the process is told of forks, so children stay silent.
  installMemTraceForkHandler();

  // Settings, applied on every read of the properties file.
  s_addPropertiesApplier(&applyMessageSettings);
  s_addPropertiesApplier(&applyComsSettings);
  s_addPropertiesApplier(&applyNetClientSettings);

  // Translators, layer by layer.
  MessageBase::setPrincipalXlator(&PrincipalXlator);
  registerXlators(valueXlators());
  registerXlators(dirXlators());

  // Sessions reach remote directory servers through the network client.
  setNetworkProviderFactory(&NetClientSPI::make);

  // Hooks: a lower layer calling a higher one at run time. The message
  // layer's defaults release the values that objects hold.
  setValueReleaser(&releaseValue);
  // Values turn objects of the script-function id into functions; the
  // expression language checks that the object really is one.
  setFunctionCaster(&Function::fromObject);
  // References to places (a variable, a member) are read through them.
  setAssignableResolver(&Assignable::resolveInto);
  // Objects find their prototypes and class names in the expression
  // language's registry.
  setPrototypeFinder(&PrototypeRegistry::prototypeValue);
  setClassNamer(&PrototypeRegistry::className);

  // The Java classes that objects arriving in messages are decoded into.
  addDecodeClass(OBJ_ASSET_ID, "com/vesk/tessary/AssetData");
}

}  // namespace

void composeLibrary() {
  static std::once_flag once;
  std::call_once(once, compose);
}

}  // namespace tessary

extern "C" void tessary_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    tessary::initCoreServices();
    tessary::composeLibrary();
  });
}

// The communications thread first (no more replies arrive), then the network
// client's.
extern "C" void tessary_close() {
  tessary::ComsHelper::stopAndJoin();
  tessary::NetClientThread::stopAndJoin();
}
