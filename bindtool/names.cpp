/*
 * Turns the numbers of a binding into the text shown for it. Two arrays, indexed by pad bit and by
 * scan code, start with empty strings and are filled by the two Init functions, so a lookup before
 * them finds no name. The lookups check the range and hand out references, and BindingCaption
 * builds its text from them, with an empty name as the sign that there is nothing to show.
 */
#include "names.h"

namespace {

std::string Pad_name[PadNameCount];
std::string Key_name[KeyNameCount];
// Returned by reference for an index out of range, so it has to live as long as the arrays do.
const std::string NoName;

struct KeyNameEntry {
  int code;
  const char* name;
};

// Sparse: a code without a row, such as 13 or 40, keeps its empty string. InitKeyNames uses the
// code as an index without a check, so each must stay below KeyNameCount.
constexpr KeyNameEntry KeyNames[] = {
    {1, "Esc"},      {2, "1"},         {3, "2"},       {4, "3"},          {5, "4"},
    {6, "5"},        {7, "6"},         {8, "7"},       {9, "8"},          {10, "9"},
    {11, "0"},       {12, "-"},        {14, "Back"},   {15, "Tab"},       {16, "Q"},
    {17, "W"},       {18, "E"},        {19, "R"},      {20, "T"},         {21, "Y"},
    {22, "U"},       {23, "I"},        {24, "O"},      {25, "P"},         {26, "["},
    {27, "]"},       {28, "Enter"},    {29, "L_Ctrl"}, {30, "A"},         {31, "S"},
    {32, "D"},       {33, "F"},        {34, "G"},      {35, "H"},         {36, "J"},
    {37, "K"},       {38, "L"},        {39, ";"},      {42, "L_Shift"},   {43, "_"},
    {44, "Z"},       {45, "X"},        {46, "C"},      {47, "V"},         {48, "B"},
    {49, "N"},       {50, "M"},        {51, ","},      {52, "."},         {53, "/"},
    {54, "R_Shift"}, {55, "T_*"},      {56, "L_ALT"},  {57, "SPACE"},     {58, "CapsLock"},
    {59, "F1"},      {60, "F2"},       {61, "F3"},     {62, "F4"},        {63, "F5"},
    {64, "F6"},      {65, "F7"},       {66, "F8"},     {67, "F9"},        {68, "F10"},
    {69, "NumLock"}, {70, "SrcLock"},  {71, "T_7"},    {72, "T_8"},       {73, "T_9"},
    {74, "T_-"},     {75, "T_4"},      {76, "T_5"},    {77, "T_6"},       {78, "T_+"},
    {79, "T_1"},     {80, "T_2"},      {81, "T_3"},    {82, "T_0"},       {83, "T_."},
    {87, "F11"},     {88, "F12"},      {100, "F13"},   {101, "F14"},      {102, "F15"},
    {148, "KANJI"},  {156, "T_Enter"}, {181, "T_/"},   {183, "SysRq"},    {184, "R_ALT"},
    {197, "Pause"},  {199, "Home"},    {200, "UP"},    {201, "PageUp"},   {203, "LEFT"},
    {205, "RIGHT"},  {207, "End"},     {208, "DOWN"},  {209, "PageDonw"}, {210, "Insert"},
    {211, "Delete"}, {219, "L_Win"},   {220, "R_Win"},
};

}  // namespace

void InitPadNames() {
  // In bit order: this is bit 0 to bit 3 of the pad mask.
  static const char* const stick[4] = {"↓", "←", "→", "↑"};
  for (int bit = 0; bit < 4; ++bit) Pad_name[bit] = stick[bit];
  // Bit 4 gives "A" and bit 20, the last, 'A' + 16 = "Q".
  for (int bit = 4; bit < PadNameCount; ++bit) Pad_name[bit] = std::string(1, char('A' + bit - 4));
}

void InitKeyNames() {
  for (const KeyNameEntry& e : KeyNames) Key_name[e.code] = e.name;
}

const std::string& PadName(int bit) {
  return (bit >= 0 && bit < PadNameCount) ? Pad_name[bit] : NoName;
}

const std::string& KeyName(int code) {
  return (code >= 0 && code < KeyNameCount) ? Key_name[code] : NoName;
}

std::string BindingCaption(int device, int code) {
  if (device == 0) return KeyName(code);
  // A pad input beyond the name table gets no caption at all, not a bare "PAD n_".
  if (PadName(code).empty()) return std::string();
  // Device 2 with code 1 gives "PAD 2_←".
  return "PAD " + std::to_string(device) + "_" + PadName(code);
}
