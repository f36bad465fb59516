// The editor's command numbers: menus, toolbar buttons and accelerators all
// name a command by one of these.
#pragma once

namespace velmora {

enum CommandId : int {
    kCmdCropOtherOrientation = 154,
    kCmdEnhanceColors = 32771,
    kCmdZoomIn = 32774,
    kCmdZoomOut = 32775,
    kCmdRotateMenu = 32776,
    kCmdRotate90 = 32777,
    kCmdRotate270 = 32779,
    kCmdActualPixels = 32780,
    kCmdRotate180 = 32781,
    kCmdCustomAngle = 32782,
    kCmdFlipHorizontal = 32783,
    kCmdFlipVertical = 32784,
    kCmdResize = 32785,
    kCmdSharpen = 32786,
    kCmdCrop = 32787,
    kCmdBestFit = 32788,
    kCmdRedEye = 32789,
    kCmdPrevious = 32800,
    kCmdNext = 32801,
    kCmdNew = 57600,
    kCmdOpen = 57601,
    kCmdSave = 57603,
    kCmdSaveAs = 57604,
    kCmdPrint = 57607,
    kCmdPrintPreview = 57609,
    kCmdRecentFile1 = 57616,
    kCmdUndo = 57643,
    kCmdAbout = 57664,
    kCmdExit = 57665,
    kCmdHelpContents = 57670,
};

} // namespace velmora
