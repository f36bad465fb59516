// The editor's side of the hand-off with Plakora: the command line Plakora
// starts the editor with, the list file of a batch, the notice after each
// save, and the command that starts Plakora to print an image.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

constexpr int kWmImageSaved = 1357;

struct EditorCommandLine {
    int64_t windowHandle = 0;          // after "\w"; 0 when absent
    std::vector<std::string> fileList; // the lines of the "\b" list file
    std::string fileToOpen;            // the first plain argument
};

// Parses the arguments (without the program's name). "\w" and "\b", in any
// case, take the next argument and are never the file to open. The list file
// is read once and, when it is a hand-off list file ("qz_…"), deleted.
EditorCommandLine ParseEditorCommandLine(const std::vector<std::string>& args);

// One path a line, line feeds and carriage returns stripped, empty lines
// skipped; false when the file cannot be read.
bool ReadListFile(const std::string& path, std::vector<std::string>& lines);

// The local socket a Plakora window handle names, as Plakora listens on it.
QString ImageSavedSocketPath(int64_t handle);
// Tells the Plakora window that an image was saved; false when nobody listens.
bool PostImageSaved(int64_t handle, int timeoutMs = 1000);

// How Plakora is started to print an image: its program and the arguments
// (the image's name, then its folder with a final slash).
struct PlakoraCommand {
    QString program;
    QStringList arguments;
};
PlakoraCommand MakePlakoraCommand(const QString& program, const std::string& imagePath);

// The Plakora program to start: "Program path" of Plakora's settings (a
// folder holding plakora), else a plakora beside this program, else one on
// the PATH; empty when there is none.
QString FindPlakoraProgram();

} // namespace velmora
