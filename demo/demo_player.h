// The demo recorder and the timed demo player.
//
// A demo is a text file of time-stamped lines, "<ms> <WORD> <args...>", tokens separated
// by spaces (CR and LF also end a token; a tab does not). The recorder writes lines with
// CR LF; the player reads them back in real time against the same clock origin.
//
// Contract:
//  - Recording: StartRecording opens the file ("w+b", creating or truncating) and sets the
//    clock origin; it returns 0, or 1 with "<path> <- cannot record: <reason>" in
//    GetRecordError() (a directory, a read-only folder), leaving the clock and any playback
//    as they were. Every Record* call writes one whole line stamped with the milliseconds
//    since the origin (unsigned 32-bit, at least seven digits), unbuffered, so the file holds
//    every line written so far. A write that fails (a full disk) cuts the file back to its
//    last whole line, closes it (the recording has stopped) and returns 1 with the reason in
//    GetRecordError(); a Record* call while nothing is recorded does nothing and returns 0.
//  - Playback: StartPlayback sets the clock origin, drops any pending line, opens a regular
//    file for reading (never blocks on a FIFO) and reads it whole: the demo played is the
//    file as it was then, so bytes added later (a recording of the same file running
//    meanwhile) are never played. It returns 0, or 1 with "<path> <- failed to open for
//    reading" (and the reason, when the read failed) in GetErrorText(). Step, once per
//    main-loop pass, dispatches in file order every line whose time stamp has been reached,
//    to the virtual handlers. A handler result of true keeps the line pending (offered
//    again from its first token at every step, so an unknown word halts the playback there
//    for good); false consumes it.
//  - The end: once the last line has been consumed, Outcome() is DEMO_ENDED; a DATA line
//    whose camera value (index 0..4) fails DemoCameraValueOk is not handed on and makes it
//    DEMO_REFUSED, with "<path> line <n> (<the line's tokens>): <reason>" in GetErrorText().
//    Either way the file stays open (IsPlaying) and Step does nothing more until the owner
//    stops the playback: the application ends the run there. DelayClock moves the clock
//    origin on by a pause (a message box) so that the lines after it keep their spacing.
//  - Outside input: a line longer than 511 characters is read in pieces, each piece a
//    line; an empty line, or one with a time stamp and no command, is consumed without
//    a handler call; missing arguments read as 0 (a missing token parses as "").
//  - The base handlers post synthetic keys (OnKeyDown, OnKeyUp) and ignore the rest. The
//    player remembers the keys it pressed and has not released: ReleaseHeldKeys posts a
//    release for each of them (a stopped playback leaves no key down).
//    The virtual operations keep this slot order; there is no virtual destructor, so a
//    derived player is never deleted through a CDemoPlayer pointer.
//  - Allocation: the token list takes a 64-node block when a line first needs it and
//    keeps its blocks; after that Step allocates nothing. StartRecording and StartPlayback
//    keep a copy of the path for their messages, StartPlayback the demo's bytes. The two
//    files are the only other resources, closed by Stop* and by the destructor.
#pragma once

#include "core/error_text.h"
#include "core/pooled_list.h"

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int DEMO_LINE_SIZE = 512;  // a line piece holds at most 511 characters
constexpr int DEMO_ERROR_TEXT_SIZE = 512;
constexpr int DEMO_TOKENS_PER_BLOCK = 64;
constexpr int DEMO_KEY_COUNT = 256;  // virtual-key codes a playback can hold down

using DemoTokenList = PooledList<char*, DEMO_TOKENS_PER_BLOCK>;

// A command word: the first four bytes of the command as one little-endian 32-bit word.
// A shorter word counts with its terminating NUL and zeros after it.
constexpr uint32_t DemoWord(const char (&w)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(w[0])) | static_cast<uint32_t>(static_cast<uint8_t>(w[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(w[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(w[3])) << 24;
}
// The word of a command token; never reads past the token's NUL.
uint32_t DemoTokenWord(const char* token);

constexpr uint32_t DEMO_WORD_DATA = DemoWord("DATA");
constexpr uint32_t DEMO_WORD_WMSG = DemoWord("WMSG");
constexpr uint32_t DEMO_WORD_KEYD = DemoWord("KEYD");
constexpr uint32_t DEMO_WORD_KEYU = DemoWord("KEYU");
constexpr uint32_t DEMO_WORD_INTR = DemoWord("INTR");
constexpr uint32_t DEMO_WORD_REST = DemoWord("REST");

// The largest camera value a played DATA line may set (pitch and yaw in radians, the
// position in the scene's eye-space units, 5 to a world unit: the field is 10 across).
constexpr float DEMO_CAMERA_LIMIT = 10000.0f;
// Whether a DATA value for `index` may reach the camera: a finite number within
// +-DEMO_CAMERA_LIMIT for the camera's indices 0..4; other indices set nothing and pass.
bool DemoCameraValueOk(int index, float value);

// How a playback stands: still playing, past its last line, or stopped at a line refused.
enum DemoOutcome { DEMO_PLAYING, DEMO_ENDED, DEMO_REFUSED };

class CDemoPlayer {
public:
    CDemoPlayer();
    ~CDemoPlayer();
    CDemoPlayer(const CDemoPlayer&) = delete;
    CDemoPlayer& operator=(const CDemoPlayer&) = delete;

    // Handlers, in slot order. Each returns false when the line is consumed.
    virtual bool OnKeyDown(int vk);
    virtual bool OnKeyUp(int vk);
    virtual bool OnWindowMessage(int message, int wParam, int lParam);
    virtual bool OnData(int index, float value);
    virtual bool OnOtherToken(uint32_t word);

    // Recorder. Each returns 0, or 1 with GetRecordError() (a failed write has stopped the
    // recording).
    int StartRecording(const char* path);
    void StopRecording();
    int RecordKeyDown(int vk);
    int RecordKeyUp(int vk);
    int RecordWindowMessage(int message, int wParam, int lParam);
    int RecordData(int index, float value);
    bool IsRecording() const { return m_recordFile != nullptr; }
    // The last failure to start or write a recording, or null.
    const char* GetRecordError() const { return m_recordError.get(); }

    // Player.
    int StartPlayback(const char* path);
    void StopPlayback();
    void Step();
    bool IsPlaying() const { return m_playFile != nullptr; }
    DemoOutcome Outcome() const { return m_outcome; }
    void DelayClock(uint32_t pauseMs) { m_startTick += pauseMs; }
    // The last failure to open a demo for playback, or the refused line; null when none.
    const char* GetErrorText() const { return m_errorText.get(); }
    // Posts a key release for every key the playback pressed and has not released since.
    void ReleaseHeldKeys();
    bool IsKeyHeldByPlayback(int vk) const;

    // Number syntax of the demo lines.
    // Optional sign, decimal digits up to the first non-digit; no digits give 0. The value
    // wraps in 32 bits instead of overflowing. A null text reads as "".
    static int32_t ParseInt(const char* text);
    // Optional sign, digits, an optional fraction after "." or ",", an optional exponent
    // after "e" or "E" (powers 1e-10..1e10 from a table, others through pow). Null reads as "".
    static double ParseFloat(const char* text);

protected:
    // Splits line in place at spaces, CR and LF and appends the token starts to m_tokens.
    void TokenizeLine(char* line);
    // Moves the token cursor to the next token of the line being dispatched and returns
    // it, or null when the line has no more tokens (and from then on).
    const char* NextToken();

    uint32_t m_startTick;
    std::FILE* m_playFile;
    std::FILE* m_recordFile;
    ErrorText<DEMO_ERROR_TEXT_SIZE> m_errorText;
    char m_line[DEMO_LINE_SIZE];
    DemoTokenList m_tokens;
    uint32_t m_pendingTime;

private:
    // Takes pieces of m_playData into m_line until one has tokens; false past its end.
    bool ReadPendingLine();
    // Dispatches the pending line from its command token; returns the handler's result.
    bool DispatchPending();
    uint32_t Elapsed() const;
    // Writes one formatted line whole, or cuts the file back to its last whole line, stops
    // the recording and fails.
    int WriteRecordLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Refuses the pending DATA line: the playback's outcome and text say why.
    void RefuseData(int index, float value);

    ErrorText<DEMO_ERROR_TEXT_SIZE> m_recordError;
    std::string m_recordPath;
    std::string m_playPath;
    std::string m_playData;           // the demo as it was when the playback started
    size_t m_playAt = 0;              // where the next piece starts in it
    unsigned long m_nextLine = 1;     // the file line the next piece starts in
    unsigned long m_pendingLine = 0;  // the file line of the pending piece
    DemoOutcome m_outcome = DEMO_PLAYING;
    uint64_t m_recordBytes = 0;              // bytes of the whole lines written so far
    std::bitset<DEMO_KEY_COUNT> m_heldKeys;  // pressed by the playback and not released
};
