#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts a program found on PATH with the caller's environment, its standard output to stdoutFd
// when one is given. Returns its pid, or -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd = -1);
