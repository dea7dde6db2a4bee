// The message layer's settings in the properties file.
#ifndef TESSARY_MESG_MESSAGE_SETTINGS_H_
#define TESSARY_MESG_MESSAGE_SETTINGS_H_

namespace tessary {

class Properties;

// "max_message_size": the largest frame or wire length readers accept, in
// bytes; absent, 0 or not an integer gives the default.
void applyMessageSettings(const Properties& p);

}  // namespace tessary

#endif  // TESSARY_MESG_MESSAGE_SETTINGS_H_
