// tidelark-chartool: the character developer tools, one command each.
#include <CLI/CLI.hpp>

#include <iostream>

#include "tools/chartool/capture_run.hpp"
#include "tools/chartool/combine_run.hpp"
#include "tools/chartool/workbench_run.hpp"
#include "tools/cli/program_cli.hpp"

#ifndef TL_DEFAULT_RESOURCES
// Used when the build does not define its own path. It is relative, so it depends on the folder
// the program is started from.
#define TL_DEFAULT_RESOURCES "content/resources"
#endif
#ifndef TL_DEFAULT_CONTENT
#define TL_DEFAULT_CONTENT "build/content"
#endif

// Each command fills its own options struct, and only the chosen one runs after parsing. The
// options are bound to these local variables by reference, so the variables must stay alive until
// `Parse` has returned.
int main(int argc, char** argv) {
  CLI::App app{"The character developer tools."};
  tl::cli::Prepare(app, "tidelark-chartool");
  // Exactly one command must be given. The end of `main` relies on this: when neither of the other
  // two was parsed, it must be `CaptureProfileImage`.
  app.require_subcommand(1);

  tl::chartool::CaptureOptions capture;
  // The folders are set before the options are added, because an option captures its variable's
  // value as the default at that moment.
  capture.contentDir = TL_DEFAULT_CONTENT;
  capture.resourcesDir = TL_DEFAULT_RESOURCES;
  int index = 0;
  CLI::App* portraits = app.add_subcommand(
      "CaptureProfileImage", "Builds each character of a list in the screenshot pose and writes its portrait as PNG");
  // Applies only to options added after it, so it has to come first.
  portraits->option_defaults()->always_capture_default();
  portraits->add_option("--list", capture.listPath,
                        "The characters: a JSON array of character records, or the server's rules file")
      ->required()
      ->check(CLI::ExistingFile);
  portraits->add_option("--out", capture.outDir, "Folder the portraits are written into (made when missing)")
      ->required();
  portraits->add_option("--content", capture.contentDir, "Folder of the baked content (catalog.json and bundles)")
      ->check(CLI::ExistingDirectory);
  portraits->add_option("--resources", capture.resourcesDir, "Folder of the scene documents (the capture rig)")
      ->check(CLI::ExistingDirectory);
  portraits->add_option("--size", capture.size, "Width and height of a portrait (px)")->check(CLI::Range(64, 4096));
  // The option is kept so that its count can be asked after parsing; the value alone cannot tell
  // `--index 0` from no index at all.
  CLI::Option* indexOption =
      portraits->add_option("--index", index, "First record to picture, from 0")->check(CLI::Range(0, 1000000));

  tl::chartool::CombineOptions combine;
  combine.contentDir = TL_DEFAULT_CONTENT;
  combine.resourcesDir = TL_DEFAULT_RESOURCES;
  // One flag stands for the three removal settings, which are all on by default.
  bool keepOld = false;
  CLI::App* atlas = app.add_subcommand(
      "CombineAndAtlas",
      "Builds one character, merges its meshes into one with a texture atlas and pictures it before and after");
  atlas->option_defaults()->always_capture_default();
  atlas->add_option("--list", combine.listPath, "The characters: a JSON array of character records, or the server's rules file")
      ->required()
      ->check(CLI::ExistingFile);
  // The upper bound is only a rough limit; `RunCombineAndAtlas` checks the index against the real
  // length of the list.
  atlas->add_option("--index", combine.index, "The record to build, from 0")->check(CLI::Range(0, 1000000));
  atlas->add_option("--out", combine.outDir, "Folder the pictures and the atlas are written into (made when missing)")
      ->required();
  atlas->add_option("--content", combine.contentDir, "Folder of the baked content (catalog.json and bundles)")
      ->check(CLI::ExistingDirectory);
  atlas->add_option("--resources", combine.resourcesDir, "Folder of the scene documents (the capture rig)")
      ->check(CLI::ExistingDirectory);
  atlas->add_option("--size", combine.size, "Width and height of the pictures (px)")->check(CLI::Range(64, 4096));
  // `PackAtlas` uses powers of two only, so a value of 3000 gives an atlas of 2048 px at most. The
  // lower bound of 1 is also the smallest limit it accepts.
  atlas->add_option("--max-atlas", combine.maxAtlasSize, "Largest side of the atlas (px)")->check(CLI::Range(1, 8192));
  atlas->add_flag("--keep-old", keepOld, "Leave the old meshes as they are beside the merged one");

  tl::chartool::WorkbenchOptions bench;
  bench.contentDir = TL_DEFAULT_CONTENT;
  bench.resourcesDir = TL_DEFAULT_RESOURCES;
  CLI::App* workbench = app.add_subcommand(
      "TestCharNAnim", "Opens the character workbench offscreen and drives it with a script of the game's commands");
  workbench->option_defaults()->always_capture_default();
  workbench->add_option("--script", bench.scriptPath, "The commands to run (see docs/scripting.md)")
      ->required()
      ->check(CLI::ExistingFile);
  workbench->add_option("--content", bench.contentDir, "Folder of the baked content (catalog.json and bundles)")
      ->check(CLI::ExistingDirectory);
  workbench->add_option("--resources", bench.resourcesDir, "Folder of the scene documents (the workbench)")
      ->check(CLI::ExistingDirectory);

  // A returned code ends the program here, before any command runs; without one, parsing went
  // through and the options are filled.
  if (auto code = tl::cli::Parse(app, argc, argv)) return *code;
  // This command returns its exit code itself, while the other two return a report that is turned
  // into 0 or 1.
  if (workbench->parsed()) return tl::chartool::RunTestCharNAnim(bench, std::cerr);
  if (atlas->parsed()) {
    // All three have to go off together: the merge acts on the first one that is on, so a single
    // one left on would still remove or disable the old renderers.
    if (keepOld) combine.destroyOldObjects = combine.destroyOldRenderers = combine.disableOldRenderers = false;
    return tl::chartool::RunCombineAndAtlas(combine, std::cout, std::cerr).ok ? 0 : 1;
  }
  // Left empty when the option was not given, which `CaptureOptions` takes as starting from the
  // first record.
  if (indexOption->count() > 0) capture.startIndex = index;
  const tl::chartool::CaptureReport report = tl::chartool::RunCaptureProfileImage(capture, std::cout, std::cerr);
  return report.ok ? 0 : 1;
}
