// A tiny program that shows what the screen services draw: boxes, every
// code page 437 glyph, every colour, and a field to type into. The same
// code runs under the pty harness (screen_demo) and in-process with a
// scripted console, so a test can compare what a terminal shows with
// what the grid holds.
#pragma once

#include "screen/console.h"
#include "screen/text_screen.h"

void DrawDemo(TextScreen& screen);
// Draws, then edits the field until a field is ended with Esc.
void RunDemo(Console& console, TextScreen& screen);
