// The composition root of the shared library: everything it exports comes in
// whole from the subsystem libraries, and the start-up steps of the
// subsystems above the core are registered here, when the library is loaded,
// before anything can call tessary_init. (Tests that link the subsystem
// libraries directly call those steps themselves.)
#include "core/library_init.h"
#include "mesg/message_settings.h"
#include "principal/principal_xlator.h"
#include "values/value_xlators.h"

namespace tessary {
namespace {

struct StartupSteps {
  StartupSteps() {
    // One s_addInitStep(&step) per subsystem above the core, in layer order.
    s_addInitStep(&registerMessageSettings);
    s_addInitStep(&registerPrincipalXlators);
    s_addInitStep(&registerValueXlators);
  }
};
const StartupSteps kStartupSteps;

}  // namespace
}  // namespace tessary
