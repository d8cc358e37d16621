#pragma once
// Control ids of the Tools dialogs. The three dialogs (of the main window, the
// Zentra view and the [360] viewer) hold the same controls under the same ids.
// The numbers are those of the dialog's table and of the commands the
// controls send.

namespace ToolsId {

// Frames and captions.
constexpr int tuningBacking = 2256; // coloured backing of the "Init tuning" group
constexpr int tuningGroup = 8700;
constexpr int colourGroup = 8701;
constexpr int clearLogicGroup = 4009;
constexpr int status = 3031;
constexpr int multiplierCaption = 8800;
constexpr int xPosCaption = 8801;
constexpr int yPosCaption = 8802;
constexpr int rPosCaption = 8803;
constexpr int zoomCaption = 8804;
constexpr int seamCaption = 605;
constexpr int verticalCaption = 8805;
constexpr int horizontalCaption = 8806;
constexpr int brightnessCaption1 = 5081; // 5082 and 5083 for parts 2 and 3
constexpr int brightnessCaption2 = 5082;
constexpr int brightnessCaption3 = 5083;

// Motion, zoom and focus of the views.
constexpr int moveLeft = 415;
constexpr int moveRight = 416;
constexpr int moveUp = 413;
constexpr int moveDown = 414;
constexpr int stopMotion = 417;
constexpr int zoomIn = 412;
constexpr int zoomOut = 411;
constexpr int rotateRight = 3013;
constexpr int rotateLeft = 3014;
constexpr int focusViewer = 3016;
constexpr int focusZentra = 3015;
constexpr int fixRotation = 432;
constexpr int wholePanorama = 602;
constexpr int workArea1 = 424;
constexpr int workArea2 = 425;
constexpr int workArea3 = 427;

// Step multiplier labels and the value fields.
constexpr int step1 = 551;
constexpr int step3 = 552;
constexpr int step5 = 553;
constexpr int xPosValue = 4001;
constexpr int yPosValue = 4002;
constexpr int rotationValue = 4003;
constexpr int zoomValue = 4006;

// Modes, seams and the initial stitching.
constexpr int singleMulti = 596;
constexpr int seamList = 604;
constexpr int stitch = 4007;
constexpr int morph = 603;
constexpr int verticalValue = 4004;
constexpr int horizontalValue = 4005;
constexpr int horizontalAdd = 578;
constexpr int horizontalSubtract = 579;
constexpr int verticalAdd = 581;
constexpr int verticalSubtract = 580;
constexpr int fixDistances = 582;
constexpr int saveTuning = 464;

// Brightness of the parts.
constexpr int resetBrightness1 = 5181;
constexpr int resetBrightness2 = 5182;
constexpr int resetBrightness3 = 5183;
constexpr int brightness1 = 599;
constexpr int brightness2 = 600;
constexpr int brightness3 = 601;
constexpr int fixBrightness = 598;
constexpr int normalise = 5089;
constexpr int fixNormalisation = 428;

// Colour levels.
constexpr int resetRed = 3231;
constexpr int resetGreen = 3232;
constexpr int resetBlue = 3233;
constexpr int redLevel = 490;
constexpr int greenLevel = 491;
constexpr int blueLevel = 492;

// Clear Logic and the imposition pens.
constexpr int clearLogic = 4008;
constexpr int clearLogicValue = 4010;
constexpr int clearLogicFill = 4011;
constexpr int penStandard = 3030;
constexpr int penPart1 = 3022;
constexpr int penPart2 = 3023;
constexpr int penPart3 = 3024;
constexpr int penEraser = 3025;
constexpr int clearImposition = 3027;

} // namespace ToolsId
