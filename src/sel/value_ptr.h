// ValuePtr: owns one count of a value; releasing it may delete the value.
#ifndef TESSARY_SEL_VALUE_PTR_H_
#define TESSARY_SEL_VALUE_PTR_H_

#include <memory>

#include "values/any.h"
#include "values/obj_ref.h"

namespace tessary {

struct ValueRelease {
  void operator()(Any* value) const { releaseRef(value); }
};
using ValuePtr = std::unique_ptr<Any, ValueRelease>;

}  // namespace tessary

#endif  // TESSARY_SEL_VALUE_PTR_H_
