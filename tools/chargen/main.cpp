// tidelark-chargen: writes the character content for the baker.
#include "tools/chargen/character_generator.hpp"

#include <CLI/CLI.hpp>

#include <iostream>

#include "tools/cli/program_cli.hpp"

// Generates the content first and draws the preview afterwards, since the preview is given the
// output folder. A failure in either step prints its error and exits with 1, so a failed preview
// still leaves the generated content in place.
int main(int argc, char** argv) {
  CLI::App app{"Writes the surfer characters (bodies, parts, boards, materials, clips) and their manifest"};
  tl::cli::Prepare(app, "tidelark-chargen");
  std::string out;
  std::string preview;
  app.add_option("--out", out, "Folder to write the content and manifest.json into")->required();
  app.add_option("--preview", preview, "Also render a preview sheet of the content to this PNG");
  // A returned code ends the run here, before generation writes into the folder.
  if (auto code = tl::cli::Parse(app, argc, argv)) return *code;

  const tl::chargen::GenerateResult result = tl::chargen::GenerateCharacters(out);
  if (!result.ok) {
    std::cerr << "tidelark-chargen: " << result.error << "\n";
    return 1;
  }
  std::cout << "tidelark-chargen: wrote " << result.entries.size() << " assets to " << out << "\n";
  if (!preview.empty()) {
    std::string error;
    if (!tl::chargen::WritePreview(out, preview, &error)) {
      std::cerr << "tidelark-chargen: " << error << "\n";
      return 1;
    }
    std::cout << "tidelark-chargen: preview in " << preview << "\n";
  }
  return 0;
}
