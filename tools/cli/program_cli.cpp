/*
 * Sets up a CLI11 app with shared conventions, parses its command line and turns the outcome into
 * either "go on" or an exit code. Prepare comes first, then the program adds its options, then
 * Parse runs. Parse catches CLI11's exceptions, and on an error searches the arguments again for
 * an unknown flag to name instead.
 */
#include "tools/cli/program_cli.hpp"

#include <iostream>
#include <string_view>

namespace tl::cli {

const char* Version() { return TL_VERSION; }

void Prepare(CLI::App& app, const std::string& program) {
  app.name(program);
  app.option_defaults()->always_capture_default();
  app.set_version_flag("--version", program + " " + Version());
}

namespace {

bool KnowsFlag(const CLI::App& app, const std::string& flag) {
  if (app.get_option_no_throw(flag)) return true;
  // The always-true filter makes CLI11 return every declared subcommand; without a filter it lists
  // only those already parsed.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (KnowsFlag(*sub, flag)) return true;
  }
  return false;
}

/// The first "--flag" of the command line that no option knows; CLI11 would name a missing
/// required option first, which hides the real mistake.
std::string UnknownFlag(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") break;
    if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) continue;
    // Drops an attached value, so "--frames=5" is looked up as "--frames"; without '=' find gives
    // npos and the whole argument stays.
    const std::string flag = arg.substr(0, arg.find('='));
    if (!KnowsFlag(app, flag)) return flag;
  }
  return {};
}

}  // namespace

std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp& e) {
    // The help and version exceptions derive from ParseError, so their handlers must stay ahead of
    // the general one.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    if (const std::string unknown = UnknownFlag(app, argc, argv); !unknown.empty()) {
      message = "The following argument was not expected: " + unknown;
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    for (char& c : message) {
      if (c == '\n') c = ' ';
    }
    std::cerr << app.get_name() << ": " << message << "; see " << app.get_name() << " --help\n";
    return kUsageError;
  }
}

CLI::Validator HttpUrl() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        std::string_view rest = value;
        for (std::string_view scheme : {"http://", "https://"}) {
          if (rest.substr(0, scheme.size()) == scheme) {
            rest.remove_prefix(scheme.size());
            const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
            if (!host.empty() && host.front() != ':' && host.find_first_of(" @") == std::string_view::npos) return {};
            return "the address " + value + " names no host";
          }
        }
        return "the address " + value + " must start with http:// or https://";
      },
      "URL");
}

}  // namespace tl::cli
