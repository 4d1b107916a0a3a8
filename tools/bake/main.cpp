// tidelark-bake: turns the content folder into asset bundles and their catalogue.
#include <CLI/CLI.hpp>

#include <iostream>

#include "tools/bake/baker.hpp"

int main(int argc, char** argv) {
  CLI::App app{"Bakes content/ into asset bundles, catalog.json and its hash."};
  tl::bake::BakeOptions options;
  options.contentDir = "content";
  options.outDir = "build/content";
  app.add_option("--content", options.contentDir, "content folder holding bundles.json")->capture_default_str();
  app.add_option("--generated", options.generatedDir,
                 "folder of generated content, named \"generated/...\" by bundles.json sources");
  app.add_option("--out", options.outDir, "folder that receives the bundles and the catalogue")->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  const auto report = tl::bake::Baker::Run(options, std::cout, std::cerr);
  return report.ok ? 0 : 1;
}
