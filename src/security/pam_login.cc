/*
 * Checks a user's password through PAM for the credential helper. pamCheckLogin opens a PAM
 * transaction for the given service and user, then runs authentication followed by the account
 * check. It hands PAM a conversation callback that supplies the password. The Conversation record
 * ties that callback to the caller's password and trace. It lives on pamCheckLogin's stack, so PAM
 * may only call back between pam_start and pam_end.
 */
#include "security/pam_login.h"

#include <security/pam_appl.h>
#include <stdlib.h>
#include <string.h>

#include "security/cred_protocol.h"

namespace tessary {

namespace {

// Reaches the callback as PAM's appdata pointer. Both pointers borrow pamCheckLogin's arguments
// and are valid only while that call runs.
struct Conversation {
  const std::string* password;
  CredTrace* trace;
};

// Answers only the hidden prompts that ask for a password, each in its own
// slot; every other message gets no answer.
int converse(int n, const struct pam_message** msg, struct pam_response** resp, void* data) {
  auto* c = static_cast<Conversation*>(data);
  // A non-positive count, or one above PAM_MAX_NUM_MSG, is refused before anything is allocated.
  if (n <= 0 || n > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  auto* r = static_cast<pam_response*>(calloc(static_cast<size_t>(n), sizeof(pam_response)));
  if (r == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < n; ++i) {
    const char* text = msg[i]->msg == nullptr ? "" : msg[i]->msg;
    if (msg[i]->msg_style == PAM_PROMPT_ECHO_OFF) {
      c->trace->line("PAM asks, '%s'", text);
      if (strncmp(text, "Passw", 5) == 0) {
        // PAM frees each response string and the array with free, so both come from the C
        // allocator.
        r[i].resp = strdup(c->password->c_str());
        if (r[i].resp == nullptr) {
          // When a copy fails, the passwords already copied are wiped before being freed, and no
          // response array reaches PAM.
          for (int j = 0; j < i; ++j) {
            if (r[j].resp != nullptr) {
              explicit_bzero(r[j].resp, strlen(r[j].resp));
              free(r[j].resp);
            }
          }
          free(r);
          return PAM_BUF_ERR;
        }
      }
    } else if (msg[i]->msg_style == PAM_ERROR_MSG) {
      c->trace->line("PAM replies with an error: %s", text);
    }
  }
  *resp = r;
  return PAM_SUCCESS;
}

}  // namespace

int pamCheckLogin(CredTrace& t, const std::string& user, const std::string& password,
               const std::string& service) {
  Conversation c{&password, &t};
  pam_conv conv{&converse, &c};
  pam_handle_t* h = nullptr;
  t.line("Starting PAM conversation");
  int rc = pam_start(service.c_str(), user.c_str(), &conv, &h);
  if (rc != PAM_SUCCESS || h == nullptr) {
    if (h != nullptr) {
      t.line("PAM start failed: '%s'", pam_strerror(h, rc));
      pam_end(h, rc);
    } else {
      t.line("PAM start failed. No handle returned");
    }
    return kCredPamStartFailed;
  }
  // PAM_DISALLOW_NULL_AUTHTOK makes an account with an empty password fail instead of passing.
  rc = pam_authenticate(h, PAM_DISALLOW_NULL_AUTHTOK);
  // Expired, locked and barred accounts must not log in either.
  if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(h, PAM_DISALLOW_NULL_AUTHTOK);
  if (rc != PAM_SUCCESS) t.line("PAM session failed: '%s'", pam_strerror(h, rc));
  // pam_end gets the final status so the modules can clean up according to the outcome.
  pam_end(h, rc);
  return rc == PAM_SUCCESS ? 0 : kCredAuthFailed;
}

}  // namespace tessary
