// The local server of single-player mode: where its program is, what it is told,
// and whether its port is free.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "client/app/child_process.h"

namespace morevanth {

// The `server` program beside the client's own executable (absolute).
std::filesystem::path server_program_beside(const std::filesystem::path& client_executable_dir);

// The child's program, arguments (the chosen TCP port; its UDP port follows from
// it as in a stand-alone start) and working directory (the runtime root, where
// world.db is kept and assets/ is found).
ChildLaunch local_server_launch(const std::filesystem::path& program, int port,
                                const std::filesystem::path& runtime_root);

// True when something on this machine already accepts TCP connections on `port`
// (IPv4 or IPv6 loopback).
bool local_port_in_use(int port);

}  // namespace morevanth
