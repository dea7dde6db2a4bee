// The composition root of the shared library: everything it exports comes in
// whole from the subsystem libraries, and the start-up steps of the
// subsystems above the core are registered here, before anything can call
// tessary_init. (Tests that link the subsystem libraries directly call those
// steps themselves.)
#include "core/library_init.h"

namespace tessary {
namespace {

const InitStepRegistrar* const kStartupSteps[] = {
    nullptr,  // each subsystem above the core adds `new InitStepRegistrar(&itsStep)` here
};

}  // namespace
}  // namespace tessary
