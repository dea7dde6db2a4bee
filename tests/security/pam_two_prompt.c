/* A PAM module for tests: asks a question that is not about the password
 * before the password prompt, in one conversation call, and accepts only when
 * the question got no answer and the password prompt got the password.
 * Arguments: password=<the right one>; expired=<user> makes that user's
 * account expired. */
#define PAM_SM_AUTH
#define PAM_SM_ACCOUNT
#include <security/pam_appl.h>
#include <security/pam_modules.h>
#include <stdlib.h>
#include <string.h>

static const char* arg(int argc, const char** argv, const char* key) {
  size_t n = strlen(key);
  for (int i = 0; i < argc; ++i)
    if (strncmp(argv[i], key, n) == 0 && argv[i][n] == '=') return argv[i] + n + 1;
  return NULL;
}

PAM_EXTERN int pam_sm_authenticate(pam_handle_t* pamh, int flags, int argc, const char** argv) {
  (void)flags;
  const char* expected = arg(argc, argv, "password");
  const struct pam_conv* conv = NULL;
  if (expected == NULL || pam_get_item(pamh, PAM_CONV, (const void**)&conv) != PAM_SUCCESS ||
      conv == NULL)
    return PAM_AUTH_ERR;
  struct pam_message m0 = {PAM_PROMPT_ECHO_OFF, "Token code: "};
  struct pam_message m1 = {PAM_PROMPT_ECHO_OFF, "Password: "};
  const struct pam_message* msgs[2] = {&m0, &m1};
  struct pam_response* resp = NULL;
  if (conv->conv(2, msgs, &resp, conv->appdata_ptr) != PAM_SUCCESS || resp == NULL)
    return PAM_AUTH_ERR;
  int ok = resp[0].resp == NULL && resp[1].resp != NULL && strcmp(resp[1].resp, expected) == 0;
  for (int i = 0; i < 2; ++i) free(resp[i].resp);
  free(resp);
  return ok ? PAM_SUCCESS : PAM_AUTH_ERR;
}

PAM_EXTERN int pam_sm_setcred(pam_handle_t* pamh, int flags, int argc, const char** argv) {
  (void)pamh; (void)flags; (void)argc; (void)argv;
  return PAM_SUCCESS;
}

PAM_EXTERN int pam_sm_acct_mgmt(pam_handle_t* pamh, int flags, int argc, const char** argv) {
  (void)flags;
  const char* expired = arg(argc, argv, "expired");
  const char* user = NULL;
  if (pam_get_user(pamh, &user, NULL) != PAM_SUCCESS || user == NULL) return PAM_USER_UNKNOWN;
  return expired != NULL && strcmp(user, expired) == 0 ? PAM_ACCT_EXPIRED : PAM_SUCCESS;
}
