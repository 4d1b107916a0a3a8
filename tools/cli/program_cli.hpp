#pragma once
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace tl::cli {

/// Exit code of a command line the program cannot use (an unknown flag, a value out of range).
constexpr int kUsageError = 2;

/// The version every Tidelark program reports ("0.1.0"), the project's own.
const char* Version();

/// Gives `app` the conventions of every Tidelark program: `--version` prints "<program> <version>",
/// and `--help` shows each option's default. Call before adding options, so they capture defaults.
void Prepare(CLI::App& app, const std::string& program);

/// Parses the command line. Empty: go on. Otherwise the process exit code: 0 after --help or
/// --version (printed on stdout), `kUsageError` after a bad command line, which is reported as one
/// line on stderr ("tidelark: --frames: Value -3 not in range 0 to 1000000; see --help").
std::optional<int> Parse(CLI::App& app, int argc, char** argv);

/// Accepts an absolute http:// or https:// address with a host ("http://127.0.0.1:8700/").
CLI::Validator HttpUrl();

}  // namespace tl::cli
