// tidelark-bake: turns the content folder into asset bundles and their catalogue.
#include <CLI/CLI.hpp>

#include <iostream>

#include "tools/bake/baker.hpp"
#include "tools/cli/program_cli.hpp"

// The exit status is what a calling build step sees: 0 for a bake that went well, 1 for one that
// did not, or the code that argument parsing handed back.
int main(int argc, char** argv) {
  CLI::App app{"Bakes content/ into asset bundles, catalog.json and its hash."};
  tl::cli::Prepare(app, "tidelark-bake");
  tl::bake::BakeOptions options;
  // These stand when the flags are left out; CLI11 runs ExistingDirectory only on a value given on
  // the command line.
  options.contentDir = "content";
  options.outDir = "build/content";
  app.add_option("--content", options.contentDir, "content folder holding bundles.json")->check(CLI::ExistingDirectory);
  app.add_option("--generated", options.generatedDir,
                 "folder of generated content, named \"generated/...\" by bundles.json sources");
  app.add_option("--out", options.outDir, "folder that receives the bundles and the catalogue");
  if (auto code = tl::cli::Parse(app, argc, argv)) return *code;

  const auto report = tl::bake::Baker::Run(options, std::cout, std::cerr);
  return report.ok ? 0 : 1;
}
