// RemoteDirectory: a client session onto a directory server, for host
// programs that want texts rather than the directory's objects: names in
// their usual form, attributes as name=value.
//
//   int err;
//   tessary::RemoteDirectory dir("localhost", "14000", "session.crt", "session.key",
//                                "ca.crt", &err);
//   std::string attrs = dir.attributesOf("/ou:name=hosts/host:name=web1", &err);
//
// The session reconnects by itself when the server goes and comes back;
// requests made meanwhile wait for it (up to the network client's
// connection wait).
#ifndef TESSARY_DIR_REMOTE_DIRECTORY_H_
#define TESSARY_DIR_REMOTE_DIRECTORY_H_

#include <string>
#include <vector>

#include "core/host_api.h"

namespace tessary {

class Directory;

class TES_HOST_API RemoteDirectory {
 public:
  // A session to host:port with the session certificate and key (PEM
  // files), trusting the CA certificates of caFile (null or "": the
  // system's) for the server. started() is false, with *err set, when the
  // files cannot be read or no session can start.
  RemoteDirectory(const char* host, const char* port, const char* certFile,
                  const char* keyFile, const char* caFile, int* err);
  ~RemoteDirectory();
  RemoteDirectory(const RemoteDirectory&) = delete;
  RemoteDirectory& operator=(const RemoteDirectory&) = delete;

  bool started() const { return _session != nullptr; }
  // As HostDirectory's.
  std::string attributesOf(const char* name, int* err);
  std::vector<std::string> search(const char* name, int* err);
  // Whether the session's link to the server is up now.
  bool connected() const;

 private:
  Directory* _session = nullptr;
};

}  // namespace tessary

#endif  // TESSARY_DIR_REMOTE_DIRECTORY_H_
