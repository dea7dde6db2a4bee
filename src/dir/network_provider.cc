/*
 * Keeps the installed factory in an atomic, so any thread can install or read it without a lock.
 */
#include "dir/network_provider.h"

#include <atomic>

namespace tessary {
namespace {

std::atomic<NetworkProviderFactory> g_factory{nullptr};

}  // namespace

void setNetworkProviderFactory(NetworkProviderFactory factory) { g_factory.store(factory); }

NetworkProviderFactory networkProviderFactory() { return g_factory.load(); }

}  // namespace tessary
