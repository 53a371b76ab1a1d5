// What espeak-ng is given of a subtitle line. espeak-ng 1.51 is not safe on every text, and some
// bytes are commands to it even in plain text; a subtitle file decides what it is given.
#pragma once

#include <string>

namespace sapi {

// The UTF-8 text as the voice of this language (e.g. "cs", "en-gb") may be given it:
// - control characters become spaces: byte 1 starts espeak-ng's own embedded commands, which
//   would change the speed or read uninitialised memory;
// - composed, with compatibility characters as what they stand for (NFKC): espeak-ng reads a
//   letter and a separate combining accent as the bare letter, and reads a character such as the
//   micro sign as the letter it stands for, the Greek mu, which must count as Greek below;
// - letters of the scripts that espeak-ng can only spell by switching to another language are
//   left out unless the voice speaks that script: spelling one of them frees the other language
//   while it is still in use (Armenian, the Indic scripts, Georgian, Korean, and the signs of the
//   Greek block that are not Greek letters);
// - a space goes before a letter whose script differs from the letter before it in the same word
//   (punctuation such as "'" and "?" does not end a word for espeak-ng), as espeak-ng itself does
//   for voices of non-Latin scripts: a word that switches language and then meets a letter of a
//   third script ("ʹΞ", "Ξ?a") frees the language in use as well;
// - the text ends in a space: after ".." at the very end of a text espeak-ng looks for a third
//   full stop past the end, and then goes on reading whatever memory follows.
std::string SpeakableText(const std::string& utf8, const std::string& voiceLanguage);

// Where the piece of a UTF-8 text that begins at `from` ends when the text is spoken a piece at a
// time: after at most 64 KB, at the last space within them so that no word is cut, or where a
// character ends when there is no space; the text's end once that is near.
size_t PieceEnd(const std::string& utf8, size_t from);

} // namespace sapi
