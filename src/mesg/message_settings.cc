/*
 * Reads the maximum message size from the properties and installs it in MessageBase, using the
 * default when it is missing or not positive.
 */
#include "mesg/message_settings.h"

#include "core/properties.h"
#include "mesg/message_base.h"

namespace tessary {

void applyMessageSettings(const Properties& p) {
  constexpr int kDefault = static_cast<int>(MessageBase::kDefaultMaxMessageSize);
  int bytes = kDefault;
  p.intFromProperty(MessageBase::kMaxMessageSizeKey, kPropertiesLabel, false, bytes, kDefault);
  MessageBase::setMaxMessageSize(static_cast<uint32_t>(bytes > 0 ? bytes : kDefault));
}

}  // namespace tessary
