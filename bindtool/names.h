// The names the tool shows for keys and pad inputs, and the caption of a binding.
#pragma once

#include <string>

constexpr int PadNameCount = 21;  // PadBits bits 0..20: the stick and buttons 0..16
constexpr int KeyNameCount = 256;

void InitPadNames();
void InitKeyNames();

// Empty for a bit or scan code without a name.
const std::string& PadName(int bit);
const std::string& KeyName(int code);

// The text for a binding: device 0 is the keyboard (code is the scan code),
// device p > 0 is pad p (code is its PadBits bit). Empty when the input has no name.
std::string BindingCaption(int device, int code);
