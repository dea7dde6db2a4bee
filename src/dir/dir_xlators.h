// The table of the directory layer's translators.
#ifndef TESSARY_DIR_DIR_XLATORS_H_
#define TESSARY_DIR_DIR_XLATORS_H_

#include <span>

#include "mesg/message_base.h"

namespace tessary {

// Every translator of the directory layer by type code.
std::span<const XlatorEntry> dirXlators();

}  // namespace tessary

#endif  // TESSARY_DIR_DIR_XLATORS_H_
