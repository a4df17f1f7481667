// The iambic paddle: polling the contacts into the keyer's bank 0, and paddle capture.
//
// Each poll (about 60 a second, on the keyer thread) appends a dot or a dash with its element space
// and the paddle end code to bank 0, where tick() plays it. Squeezing both levers alternates dots
// and dashes; the opposite lever pressed during the space after an element is remembered; a lever
// pressed while the keyer is more than 5 positions behind the paddle (a stored message playing)
// breaks in. When 1.5 dots of silence end a character, tick() copies its codes to captureBuffer;
// with paddle capture on, the entry line takes the decoded character (takeCapturedKey).
#pragma once

#include <optional>

#include "cw/keyer.h"

namespace tarn {

// Which contacts are closed, as the keyer's poll counts them (the paddle device reads them).
enum class PaddleContacts : int { none = 0, right = 1, left = 2, both = 3 };

// poll paddle: one poll with the contacts now closed.
void pollPaddle(KeyerState& k, PaddleContacts contacts);
// Appends one element (dot or dash code) to the paddle stream in bank 0.
void appendPaddleElement(KeyerState& k, ElementCode element);
// The keyer plays the paddle stream: an element, its space, or the wait for the character gap or
// the PTT hold at its end.
bool onPaddleStream(const KeyerState& k);
// swap paddle (Ctrl R, REVERSE).
void swapPaddle(KeyerState& k);
// REVERSE: the dot lever on the right (true) or the left.
void setPaddleReversed(KeyerState& k, bool reversed);
// toggle paddle capture (Ctrl Q): returns the new flag; the capture is emptied.
bool togglePaddleCapture(KeyerState& k);
inline bool captureAvailable(const KeyerState& k) { return k.captureBuffer[1] != kEndOfMessage; }
// decode capture: the character the operator sent: a letter, digit or "/", 0x08 (error sign:
// six or more dots, Backspace), 0x17 (...-., Ctrl W), "?" (unknown), "&" (began with a break-in).
char decodeCapture(const KeyerState& k);
// For the entry line: when paddle capture is on and a character is captured, decodes it, empties
// the capture and returns it; otherwise nothing.
std::optional<char> takeCapturedKey(KeyerState& k);

}  // namespace tarn
