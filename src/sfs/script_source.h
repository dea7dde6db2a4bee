// The expression language reads script files (source()) through the shared
// file store: the composition root installs this as its script file source.
#ifndef TESSARY_SFS_SCRIPT_SOURCE_H_
#define TESSARY_SFS_SCRIPT_SOURCE_H_

#include "sel/script_files.h"

namespace tessary {

const ScriptFileSource& sfsScriptFileSource();

}  // namespace tessary

#endif  // TESSARY_SFS_SCRIPT_SOURCE_H_
