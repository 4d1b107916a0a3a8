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

std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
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
