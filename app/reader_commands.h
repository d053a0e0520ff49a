// The commands the command loop hands to the layers above the viewer.
#pragma once

#include "launch/launcher.h"
#include "output/file_sender.h"
#include "output/printer.h"
#include "search/finder.h"
#include "viewer/command_loop.h"

namespace quire {

class ReaderCommands : public CommandHandlers {
 public:
  // `sealed`: the commands that reach outside the reader do nothing.
  ReaderCommands(Finder& finder, FileSender& sender, Printer& printer, Launcher& launcher, bool sealed)
      : finder_(finder), sender_(sender), printer_(printer), launcher_(launcher), sealed_(sealed) {}

  bool FindText(FindMode mode) override { return finder_.FindText(mode); }
  bool SearchTextEmpty() const override { return finder_.SearchText().empty(); }
  void SendToFile() override {
    if (!sealed_) sender_.SendToFile();
  }
  void PrintBook() override {
    if (!sealed_) printer_.PrintBook();
  }
  void SelectProgram() override {
    if (!sealed_) launcher_.SelectProgram();
  }
  bool BookHasProgramLines() override { return launcher_.BookHasProgramLines(); }

 private:
  Finder& finder_;
  FileSender& sender_;
  Printer& printer_;
  Launcher& launcher_;
  bool sealed_;
};

}  // namespace quire
