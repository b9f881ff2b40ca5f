/*
 * Plays frame animations on a rectangle filled from an image sheet. A sequence, built from a Lua
 * table, turns a playback position, which keeps counting through loops and bounces, into a sheet
 * frame and a duration. The player calls Update on each registered sprite with the current time;
 * Update advances the position, shows the frame through ApplyFrame and then sends at most one
 * event to the sprite's listener. Play, Pause, SetFrame and SetTimeScale never wait: they adjust
 * the start time, saved play time and offset from which Update later derives the position. A
 * sprite must be initialized before it can play, as that gives it its fill and registers it with
 * the player.
 */
#include "Vex_SpriteObject.h"

#include "Vex_BitmapPaint.h"
#include "Vex_DisplayPath.h"
#include "Vex_ExternalEvents.h"
#include "Vex_ShapePath.h"

#include "lua.h"
#include "lauxlib.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vex {

namespace {

// Time scales closer to 1 than this are treated as exactly 1.
const Real kEpsilon = 1.1920929e-7f;
// Marks an Update that has no event to send.
const int kNoPhase = 5;

const LuaProxyVTable* sSpriteProxyVTable = nullptr;

bool EqualsIgnoringCase(const char* a, const char* b)
{
    // The cast matters because tolower is undefined for negative char values. The final comparison
    // is true only when both strings end together, so "Bounce" equals "bounce" but "bounc" does
    // not.
    for (; *a && *b; ++a, ++b) {
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) {
            return false;
        }
    }
    return *a == *b;
}

} // namespace

// ----------------------------------------------------------------------------
// SpriteObjectSequence

SpriteObjectSequence::SpriteObjectSequence(Vex_Allocator* allocator)
    : fPaint(nullptr),
      fSheet(),
      fName(allocator),
      fTime(0.0f),
      fTimeArray(),
      fTimePerFrame(0.0f),
      fNumFrames(0),
      fStartFrame(-1),
      fFrames(),
      fLoopCount(0),
      fLoopDirection(0)
{
}

SpriteObjectSequence::~SpriteObjectSequence()
{
    delete fPaint;
}

// Returns null when the table gives neither a positive "start" nor a non-empty "frames"; a
// positive "start" wins when both are there. The caller owns the result. The Lua stack is left at
// its original height on each path.
SpriteObjectSequence* SpriteObjectSequence::Create(Vex_Allocator* allocator, lua_State* L, int t)
{
    // The pushes below would shift a relative index, so it is made absolute: with three values on
    // the stack, -1 becomes 3. Pseudo-indices are left alone.
    if (t < 0 && t > LUA_REGISTRYINDEX) {
        t = lua_gettop(L) + t + 1;
    }
    const int top = lua_gettop(L);

    lua_getfield(L, t, "start");
    const lua_Integer start = lua_tointeger(L, -1);
    lua_getfield(L, t, "frames");
    const bool hasFrames = lua_istable(L, -1) && lua_objlen(L, -1) > 0;
    lua_settop(L, top);
    // A "frames" table without entries would give a sequence of no frames.
    if (start <= 0 && !hasFrames) {
        return nullptr;
    }

    SpriteObjectSequence* s = new SpriteObjectSequence(allocator);
    lua_getfield(L, t, "name");
    s->fName.Set(lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
    lua_getfield(L, t, "loopCount");
    // The sign is ignored, so -3 plays three times; 0, also the result of a missing value, loops
    // without end.
    s->fLoopCount = std::abs((int)lua_tointeger(L, -1));
    lua_getfield(L, t, "loopDirection");
    s->fLoopDirection = (lua_isstring(L, -1) && EqualsIgnoringCase(lua_tostring(L, -1), "bounce")) ? 1 : 0;
    lua_settop(L, top);

    int n = 0;
    if (start <= 0) {
        lua_getfield(L, t, "frames");
        n = (int)lua_objlen(L, -1);
        // Frame counts and indices are stored as S16, hence the cap.
        n = std::min(n, 32767);
        s->fFrames.resize((size_t)n);
        for (int i = 0; i < n; ++i) {
            lua_rawgeti(L, -1, i + 1);
            // Lua's frame numbers start at 1. An entry that is not a number becomes -1, which
            // ApplyFrame later clamps to the first frame.
            s->fFrames[(size_t)i] = (S16)(lua_tointeger(L, -1) - 1);
            lua_pop(L, 1);
        }
        // A negative start tells GetSheetFrame to look in fFrames instead of counting on from a
        // first frame.
        s->fStartFrame = -1;
        lua_settop(L, top);
    } else {
        lua_getfield(L, t, "count");
        const lua_Integer count = lua_tointeger(L, -1);
        // A missing count or one below 2 gives a single frame, so a sequence has at least one
        // frame in either form.
        n = count < 2 ? 1 : (int)std::min<lua_Integer>(count, 32767);
        s->fStartFrame = (S16)std::min<lua_Integer>(start - 1, 32767);
        lua_settop(L, top);
    }
    s->fNumFrames = (S16)n;

    lua_getfield(L, t, "time");
    // Tests the actual type, so a numeric string is not accepted and leaves the sequence untimed.
    if (lua_type(L, -1) == LUA_TNUMBER) {
        s->fTime = (Real)lua_tonumber(L, -1);
        // A time that truncates to 0 (or below) would give frames of no
        // duration: such a sequence is untimed.
        const int whole = (int)s->fTime;
        if (whole <= 0) {
            s->fTime = 0.0f;
        } else {
            // The time covers one pass of the sequence: 1000 over 8 frames gives 125 each.
            s->fTimePerFrame = (Real)whole / (Real)n;
        }
    } else if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        const int present = (int)lua_objlen(L, table);
        if (present > 0) {
            s->fTimeArray.resize((size_t)n);
            Real last = 1.0f;
            // A short table repeats its last value and values below 1 count as 1: {100, 200} for
            // four frames becomes 100, 200, 200, 200. Surplus entries are ignored, and an empty
            // table leaves the sequence untimed.
            for (int i = 0; i < n; ++i) {
                if (i < present) {
                    lua_rawgeti(L, table, i + 1);
                    const lua_Integer v = lua_tointeger(L, -1);
                    lua_pop(L, 1);
                    last = (Real)(v < 1 ? 1 : v);
                }
                s->fTimeArray[(size_t)i] = last;
            }
        }
    }
    lua_settop(L, top);

    lua_getfield(L, t, "sheet");
    ImageSheetRef sheet = ImageSheet::TestUserdata(L, -1);
    if (sheet.NotNull()) {
        s->fSheet = sheet;
        // Only a sequence with its own sheet gets a paint; for the others the sprite falls back to
        // its own. The sequence deletes it.
        s->fPaint = ImageSheetPaint::NewForSprite(sheet);
    }
    lua_settop(L, top);
    return s;
}

// Positions in the whole playback, or in one pass when it loops without end. Four bouncing frames
// give 6 per endless pass (0 1 2 3 2 1), but 13 for two loops, because a finite bounce ends with
// an extra return to the first frame.
int SpriteObjectSequence::GetNumFramesInLoop() const
{
    const int n = fNumFrames;
    const int k = fLoopCount;
    if (fLoopDirection == 1) {
        if (k == 0) {
            return n == 1 ? 1 : 2 * n - 2;
        }
        return n < 2 ? k : 2 * k * (n - 1) + 1;
    }
    return k == 0 ? n : n * k;
}

int SpriteObjectSequence::GetSheetFrame(int i) const
{
    if (fStartFrame >= 0) {
        // Not checked against the sheet's size here; ApplyFrame clamps the result.
        return fStartFrame + i;
    }
    if (i < 0 || i >= (int)fFrames.size()) {
        return 0;
    }
    return fFrames[(size_t)i];
}

// Maps a position to a sheet frame. phase may be null; it is written only at a turning point or
// the start of a pass, so the caller has to preset it.
int SpriteObjectSequence::GetFrameIndex(int p, int* phase) const
{
    const int n = fNumFrames;
    const int k = fLoopCount;
    const int q = std::max(p, 0);
    int f;
    if (fLoopDirection == 1) {
        if (n < 2) {
            f = 0;
        } else {
            const int period = 2 * n - 2;
            // Positions past the end stay on the last one. With four frames and one loop, position
            // 6 is the last and 6 % 6 gives frame 0 again.
            f = (k > 0 ? std::min(q, 2 * k * (n - 1)) : std::min(q, 2 * n - 3)) % period;
            if (f >= n) {
                // On the way back the index is mirrored: with four frames, position 4 becomes 6 -
                // 4 = 2.
                f = 2 * n - 2 - f;
            } else if (phase) {
                if (f == n - 1) {
                    *phase = SpriteEvent::kBounce;
                } else if (f == 0) {
                    *phase = SpriteEvent::kLoop;
                }
            }
        }
    } else {
        // Four frames played three times end at position 11; position 9 is frame 1 of the third
        // pass.
        f = std::min(q, n * std::max(k, 1) - 1);
        if (f >= n) {
            f = f % n;
        }
        if (phase && f == 0) {
            *phase = SpriteEvent::kLoop;
        }
    }
    return GetSheetFrame(f);
}

int SpriteObjectSequence::GetPeriod() const
{
    const int n = fNumFrames;
    if (fLoopDirection == 1) {
        return n < 2 ? 1 : 2 * n - 2;
    }
    return std::max(n, 1);
}

// Takes a position, not a frame, and folds it like GetFrameIndex, so a bouncing sequence uses the
// same duration for a frame in both directions.
Real SpriteObjectSequence::GetDurationAt(int idx) const
{
    if (fTimeArray.empty()) {
        return fTimePerFrame;
    }
    const int n = fNumFrames;
    if (n <= 1) {
        return fTimeArray[0];
    }
    const int m = idx % GetPeriod();
    const int frame = m >= n ? 2 * n - 2 - m : m;
    return fTimeArray[(size_t)std::max(0, std::min(frame, n - 1))];
}

// The time at which position p starts. Durations of 100, 200 and 300 give 300 for p = 2. With a
// time array the sum stops at the end of one pass.
Real SpriteObjectSequence::GetTimeOfFrames(int p) const
{
    if (fTimeArray.empty()) {
        return fTimePerFrame * (Real)p;
    }
    Real sum = 0.0f;
    const int count = std::min(p, (int)fTimeArray.size());
    for (int i = 0; i < count; ++i) {
        sum += fTimeArray[(size_t)i];
    }
    return sum;
}

// ----------------------------------------------------------------------------
// SpriteObject

SpriteObject::SpriteObject(Vex_Allocator* allocator, Real width, Real height, const ImageSheetRef& sheet,
    SpritePlayer& player)
    : RectObject(allocator, width, height),
      fPaint(nullptr),
      fSheet(sheet),
      fSequences(),
      fPlayer(player),
      fTimeScale(1.0f),
      fCurrentSequence(0),
      fCurrentFrame(0),
      fAnchorFrame(nullptr),
      fStartTime(0),
      fPlayTime(0),
      fTimeOffset(0),
      fTimeFrameIndex(0),
      fTimeFrameEnd(0.0f),
      fSpriteFlags(0)
{
    SetClassName("SpriteObject");
}

// Returns null for a missing or empty sheet. Frame 0 sets the initial size. The sprite has no fill
// paint until Initialize is called.
SpriteObject* SpriteObject::Create(Vex_Allocator* allocator, const ImageSheetRef& sheet, SpritePlayer& player)
{
    if (sheet.IsNull() || sheet->GetNumFrames() < 1) {
        return nullptr;
    }
    const ImageSheet::Frame* frame = sheet->GetFrame(0);
    return new SpriteObject(allocator, (Real)frame->GetWidth(), (Real)frame->GetHeight(), sheet, player);
}

SpriteObject::~SpriteObject()
{
    // The player keeps a bare pointer, so the sprite must unregister before it goes; the player
    // therefore has to outlive its sprites.
    fPlayer.RemoveSprite(this);
    Paint* fill = GetPath().GetFill();
    // Only a fill that is neither the sprite's paint nor a sequence's is deleted separately; the
    // others are deleted with their owners below, and a second delete would corrupt the heap.
    bool own = fill == fPaint;
    for (SpriteObjectSequence* s : fSequences) {
        own = own || fill == s->GetPaint();
    }
    // The fill slot never owns: a paint that Lua assigned goes here too.
    GetPath().SetFill(nullptr);
    if (!own) {
        delete fill;
    }
    delete fPaint;
    fPaint = nullptr;
    for (SpriteObjectSequence* s : fSequences) {
        delete s;
    }
    fSequences.clear();
}

void SpriteObject::Initialize(Vex_Allocator*)
{
    // Must precede SetFill: the sprite and its sequences own the paints and swap them, so the path
    // must not delete the one it is given.
    GetPath().SetProperty(ClosedPath::kIsFillWeakReference, true);
    fPaint = ImageSheetPaint::NewForSprite(fSheet);
    SetFill(fPaint);
    fPlayer.AddSprite(this);
}

SpriteObjectSequence* SpriteObject::GetCurrentSequence() const
{
    return (fCurrentSequence >= 0 && fCurrentSequence < (int)fSequences.size())
               ? fSequences[(size_t)fCurrentSequence]
               : nullptr;
}

void SpriteObject::ResetTimeFrame()
{
    SpriteObjectSequence* s = GetCurrentSequence();
    // fTimeFrameIndex is the position Update has walked to and fTimeFrameEnd the time at which
    // that position ends; they only make sense when changed together.
    fTimeFrameIndex = 0;
    fTimeFrameEnd = (s && s->HasTimeArray()) ? s->GetDurationAt(0) : 0.0f;
}

// Takes ownership; null is ignored. The first sequence added becomes the current one and its first
// frame is shown at once.
void SpriteObject::AddSequence(SpriteObjectSequence* sequence)
{
    if (!sequence) {
        return;
    }
    // Once set, the flag stays set whatever is added later.
    if (!(fSpriteFlags & kHasMultipleSheets)) {
        const bool other = sequence->GetSheet().NotNull() && sequence->GetSheet() != fSheet;
        fSpriteFlags = other ? (U16)(fSpriteFlags | kHasMultipleSheets) : (U16)(fSpriteFlags & ~kHasMultipleSheets);
    }
    fSequences.push_back(sequence);
    if (fSequences.size() == 1) {
        fCurrentSequence = 0;
        ResetTimeFrame();
        if ((fSpriteFlags & kHasMultipleSheets) && sequence->GetPaint()) {
            SetFill(sequence->GetPaint());
            Invalidate(DirtyGeometry | DirtyPaint);
        }
        ApplyFrame(sequence->GetFrameIndex(0, nullptr));
    }
}

void SpriteObject::ApplyFrame(int f)
{
    Paint* fill = GetPath().GetFill();
    // Lua can assign another kind of paint; frames then have nothing to select from and the call
    // does nothing.
    ImageSheetPaint* paint = fill ? static_cast<ImageSheetPaint*>(fill->AsPaint(Paint::PaintTypeImageSheet)) : nullptr;
    if (!paint || paint->GetSheet().IsNull()) {
        return;
    }
    const ImageSheet& sheet = *paint->GetSheet();
    const int count = sheet.GetNumFrames();
    if (count < 1) {
        return;
    }
    f = std::max(0, std::min(f, count - 1));
    paint->SetFrame(f);
    const ImageSheet::Frame* frame = sheet.GetFrame(f);
    SetSelfBounds((Real)frame->GetWidth(), (Real)frame->GetHeight());
    // The previous frame's state counts too, since going from a trimmed frame to an untrimmed one
    // also changes the offset. The flag is updated only after this test for that reason.
    if (frame->IsTrimmed() || (fSpriteFlags & kIsTrimmedFrame)) {
        Invalidate(DirtySrcToDst);
        if (sheet.IsTrimCorrected()) {
            GetTransform().Invalidate();
        }
    }
    fSpriteFlags = frame->IsTrimmed() ? (U16)(fSpriteFlags | kIsTrimmedFrame) : (U16)(fSpriteFlags & ~kIsTrimmedFrame);
    Invalidate(DirtyGeometry);
    GetPath().Invalidate(ClosedPath::kFillSourceTexture);
}

void SpriteObject::Restart()
{
    // Clears the playing, started and ended bits, so the sprite is left stopped on its first frame
    // and needs Play to move again.
    fSpriteFlags &= kHasMultipleSheets;
    fCurrentFrame = 0;
    fTimeOffset = 0;
    fPlayTime = 0;
    fStartTime = 0;
    ResetTimeFrame();
    if (SpriteObjectSequence* s = GetCurrentSequence()) {
        ApplyFrame(s->GetFrameIndex(0, nullptr));
    }
}

bool SpriteObject::IsPlaying() const
{
    const SpriteObjectSequence* s = GetCurrentSequence();
    // The flag alone is not enough: a position past the end does not count as playing either.
    return s && (fSpriteFlags & kIsPlaying) && fCurrentFrame < s->GetNumFramesInLoop();
}

void SpriteObject::Play()
{
    SpriteObjectSequence* s = GetCurrentSequence();
    if (!s) {
        return;
    }
    // Playing a finished sprite starts it over instead of leaving it on its last frame.
    if (fSpriteFlags & kIsEnded) {
        Restart();
    }
    if (IsPlaying()) {
        return;
    }
    const U64 now = fPlayer.GetTime();
    if ((S32)fPlayTime != 0) {
        // A saved play time, from Pause or from SetFrame on a stopped sprite, moves the start back
        // so that playback resumes there: at 5000 with 300 already played, the start becomes 4700.
        fStartTime = now - (U64)(S64)(S32)fPlayTime;
        fPlayTime = 0;
    }
    if (!(fSpriteFlags & kIsPlaying)) {
        fSpriteFlags |= kIsPlaying;
        if (fStartTime == 0) {
            fStartTime = now;
        }
    }
}

void SpriteObject::Pause()
{
    if (!IsPlaying()) {
        return;
    }
    // Only the elapsed time is kept, so the length of the pause does not count; fTimeOffset stays
    // and still applies after Play.
    fPlayTime = fPlayer.GetTime() - fStartTime;
    fStartTime = 0;
    fSpriteFlags &= (U16)~kIsPlaying;
}

// The anchor frame was chosen through the previous sequence, so it must not carry over to another.
void SpriteObject::DropAnchorFrame()
{
    if (fAnchorFrame) {
        fAnchorFrame = nullptr;
        Invalidate(DirtySrcToDst);
        GetTransform().Invalidate();
    }
}

void SpriteObject::SetSequence(const char* name)
{
    SpriteObjectSequence* current = GetCurrentSequence();
    if (!current) {
        return;
    }
    // A null, current or unknown name changes no sequence but still restarts the current one.
    // Among other sequences sharing a name, the first added wins.
    if (name && strcmp(name, current->GetName()) != 0) {
        for (size_t i = 0; i < fSequences.size(); ++i) {
            if ((int)i != fCurrentSequence && strcmp(fSequences[i]->GetName(), name) == 0) {
                fCurrentSequence = (int)i;
                if (fSpriteFlags & kHasMultipleSheets) {
                    ImageSheetPaint* paint = fSequences[i]->GetPaint();
                    // A sequence without its own sheet returns to the sprite's paint; otherwise
                    // the former sequence's sheet would stay in place.
                    SetFill(paint ? paint : fPaint);
                    Invalidate(DirtyGeometry | DirtyPaint);
                }
                DropAnchorFrame();
                break;
            }
        }
    }
    Restart();
}

void SpriteObject::SetFrame(int index)
{
    SpriteObjectSequence* s = GetCurrentSequence();
    if (!s) {
        return;
    }
    const int p = std::max(0, std::min(index, (int)s->GetNumFrames()));
    if (s->IsTimed()) {
        // The clock is set to the moment frame p starts, or the next timed Update would jump away
        // from it. At a scale of 2, a start of 400 is reached after 200 of real time.
        const Real E = s->GetTimeOfFrames(p);
        const Real scale = std::fabs(fTimeScale - 1.0f) < kEpsilon ? 1.0f : fTimeScale;
        const S32 scaled = (S32)((Real)(S32)E / scale);
        if (IsPlaying()) {
            fStartTime = fPlayer.GetTime() - (U64)(S64)scaled;
        } else {
            fPlayTime = (U64)(S64)scaled;
        }
        fTimeOffset = 0;
        // Makes Update walk the durations again from the first position, because the saved end no
        // longer fits the new time.
        ResetTimeFrame();
    }
    fCurrentFrame = p;
    ApplyFrame(s->GetFrameIndex(p, nullptr));
}

void SpriteObject::SetTimeScale(Real x)
{
    SpriteObjectSequence* s = GetCurrentSequence();
    if (s && x > 0.0f) {
        if (IsPlaying()) {
            const S64 d = (S64)(fPlayer.GetTime() - fStartTime);
            // Picks the offset that keeps the scaled time continuous, so the picture does not
            // jump. Going from scale 1 to 2 after 1000 gives 1000 / 2 - 1000 = -500, and 2 * (1000
            // - 500) is again 1000.
            fTimeOffset = (S32)(fTimeScale * (Real)(d + fTimeOffset) / x - (Real)d);
        } else {
            const S32 E = (S32)s->GetTimeOfFrames(fCurrentFrame);
            // While stopped, the scaled time is pinned to the start of the current frame instead.
            fTimeOffset = (S32)((Real)E / x - (Real)(S32)fPlayTime);
        }
    }
    fTimeScale = x;
}

// Gives the index within the sequence, from 0, not the sheet's frame number. With four bouncing
// frames, position 4 reports 2.
int SpriteObject::GetFrame() const
{
    const SpriteObjectSequence* s = GetCurrentSequence();
    if (!s) {
        return 0;
    }
    const int n = s->GetNumFrames();
    if (fSpriteFlags & kIsEnded) {
        return s->IsBounce() ? 0 : n - 1;
    }
    if (n <= 1) {
        return 0;
    }
    const int m = fCurrentFrame % s->GetPeriod();
    return m < n ? m : 2 * n - m - 2;
}

int SpriteObject::GetNumFrames() const
{
    const SpriteObjectSequence* s = GetCurrentSequence();
    return s ? s->GetNumFrames() : 0;
}

const char* SpriteObject::GetSequenceName() const
{
    const SpriteObjectSequence* s = GetCurrentSequence();
    return s ? s->GetName() : nullptr;
}

// Fixes the size and trim offset used for anchoring to one frame, so that frames of different
// sizes do not shift the sprite. It holds until another sequence is selected.
void SpriteObject::UseFrameForAnchors(int index)
{
    SpriteObjectSequence* s = GetCurrentSequence();
    if (!s) {
        return;
    }
    Paint* fill = GetPath().GetFill();
    ImageSheetPaint* paint = fill ? static_cast<ImageSheetPaint*>(fill->AsPaint(Paint::PaintTypeImageSheet)) : nullptr;
    if (!paint || paint->GetSheet().IsNull() || paint->GetSheet()->GetNumFrames() < 1) {
        return;
    }
    const int n = std::max<int>(s->GetNumFrames(), 1);
    const int f = s->GetFrameIndex(std::max(0, std::min(index, n - 1)), nullptr);
    const ImageSheet& sheet = *paint->GetSheet();
    // Points into the sheet and is never deleted here.
    fAnchorFrame = sheet.GetFrame(std::max(0, std::min(f, sheet.GetNumFrames() - 1)));
    Invalidate(DirtySrcToDst);
    GetTransform().Invalidate();
}

void SpriteObject::GetSelfBoundsForAnchor(Rect& rect) const
{
    if (fAnchorFrame) {
        rect.SetHalfSize((Real)(fAnchorFrame->GetWidth() / 2), (Real)(fAnchorFrame->GetHeight() / 2));
        return;
    }
    RectObject::GetSelfBoundsForAnchor(rect);
}

bool SpriteObject::GetTrimmedFrameOffsetForAnchor(Real& dx, Real& dy) const
{
    if (fAnchorFrame) {
        // An untrimmed anchor frame still answers, with zero offsets, so the displayed frame's own
        // trim is not used in its place.
        dx = fAnchorFrame->IsTrimmed() ? fAnchorFrame->GetOffsetX() : 0.0f;
        dy = fAnchorFrame->IsTrimmed() ? fAnchorFrame->GetOffsetY() : 0.0f;
        return true;
    }
    return RectObject::GetTrimmedFrameOffsetForAnchor(dx, dy);
}

void SpriteObject::SetProxyVTable(const LuaProxyVTable* table)
{
    sSpriteProxyVTable = table;
}

const LuaProxyVTable& SpriteObject::GetProxyVTable() const
{
    return sSpriteProxyVTable ? *sSpriteProxyVTable : RectObject::GetProxyVTable();
}

// Advances the animation to time t. Does nothing while stopped, past the last position or before
// the start time.
void SpriteObject::Update(lua_State* L, U64 t)
{
    SpriteObjectSequence* s = GetCurrentSequence();
    if (!s) {
        return;
    }
    const int N = s->GetNumFramesInLoop();
    const int k = s->GetLoopCount();
    if (!(fSpriteFlags & kIsPlaying) || fCurrentFrame >= N || fStartTime > t) {
        return;
    }
    const bool listen = HasListener(kSpriteListener);
    int phase = kNoPhase;
    bool apply = false;

    if (!(fSpriteFlags & kIsStarted)) {
        // The first Update after a restart shows the current frame without advancing, so it is not
        // skipped.
        fSpriteFlags |= kIsStarted;
        phase = listen ? SpriteEvent::kBegan : kNoPhase;
        apply = true;
    } else if (!s->IsTimed()) {
        // An untimed sequence moves one position per Update, whatever the time.
        int position = fCurrentFrame + 1;
        if (listen) {
            phase = SpriteEvent::kNext;
        }
        if (k > 0) {
            // Playback ends as soon as the last position is shown, not after it has lasted its
            // time: four frames played once end on reaching position 3.
            if (position >= N - 1) {
                position = N - 1;
                if (!(fSpriteFlags & kIsEnded)) {
                    fSpriteFlags = (U16)((fSpriteFlags & ~kIsPlaying) | kIsEnded);
                    if (listen) {
                        phase = SpriteEvent::kEnded;
                    }
                }
            }
        } else if (position >= N) {
            position = 0;
            if (listen) {
                phase = SpriteEvent::kLoop;
            }
        }
        fCurrentFrame = position;
        apply = true;
    } else {
        const S32 elapsed = (S32)(t - fStartTime) + fTimeOffset;
        const Real scale = std::fabs(fTimeScale - 1.0f) < kEpsilon ? 1.0f : fTimeScale;
        const Real e = scale * (Real)elapsed;
        int position;
        if (!s->HasTimeArray()) {
            // At 125 per frame, a scaled time of 300 gives position 2.
            position = (int)(e / s->GetTimePerFrame());
        } else {
            int index = fTimeFrameIndex;
            Real end = fTimeFrameEnd;
            // Continues from the position saved by the last Update instead of summing from the
            // start. With durations 100, 200 and 300 and e = 350, the end moves from 100 to 300 to
            // 600 and the position is 2.
            while (end <= e) {
                if (k > 0 && index >= N) {
                    break;
                }
                if (k == 0 && index >= N && end == e) {
                    break;
                }
                ++index;
                end += s->GetDurationAt(index);
            }
            fTimeFrameIndex = index;
            fTimeFrameEnd = end;
            position = index;
        }
        bool wrapped = false;
        // In endless playback e keeps growing, so the position is reduced to the current pass.
        // With N = 4, position 4 after frame 3 becomes 0, and a smaller value than the shown one
        // means a new pass.
        if (k == 0 && position >= N) {
            position = position % N;
            if (position < fCurrentFrame) {
                wrapped = true;
                if (listen) {
                    phase = SpriteEvent::kLoop;
                }
                fTimeFrameIndex = 0;
                fCurrentFrame = 0;
            }
        }
        // A late Update can skip several positions and still shows one frame and sends one event;
        // while the position is unchanged, nothing happens.
        if (position > fCurrentFrame) {
            if (listen) {
                phase = SpriteEvent::kNext;
            }
            if (k > 0 && position >= N - 1) {
                position = N - 1;
                if (!(fSpriteFlags & kIsEnded)) {
                    fSpriteFlags = (U16)((fSpriteFlags & ~kIsPlaying) | kIsEnded);
                    if (listen) {
                        phase = SpriteEvent::kEnded;
                    }
                }
            }
            fCurrentFrame = position;
            apply = true;
        } else if (wrapped) {
            apply = true;
        }
    }

    if (apply && fCurrentFrame >= 0 && fCurrentFrame < N) {
        int output = SpriteEvent::kNext;
        ApplyFrame(s->GetFrameIndex(fCurrentFrame, &output));
        // Only a plain next event is refined to bounce or loop, so began and ended take
        // precedence.
        if (phase == SpriteEvent::kNext && (output == SpriteEvent::kBounce || output == SpriteEvent::kLoop)) {
            phase = output;
        }
    }
    // Sent last, so the listener finds position, flags and frame up to date. Without a Lua state
    // the animation still advances silently.
    if (listen && phase != kNoPhase && L) {
        const SpriteEvent event(this, phase);
        DispatchEventHandled(L, event);
    }
}

// ----------------------------------------------------------------------------
// SpritePlayer

SpritePlayer::SpritePlayer() : fTime(0), fSprites(), fRemovals(), fRunning(false) {}

SpritePlayer::~SpritePlayer() = default;

size_t SpritePlayer::GetCount() const
{
    size_t count = 0;
    // Slots of sprites removed during Run are null until it ends and do not count.
    for (SpriteObject* sprite : fSprites) {
        count += sprite ? 1 : 0;
    }
    return count;
}

void SpritePlayer::AddSprite(SpriteObject* sprite)
{
    // Registering twice would make Run update the sprite twice per frame.
    if (sprite && std::find(fSprites.begin(), fSprites.end(), sprite) == fSprites.end()) {
        fSprites.push_back(sprite);
    }
}

void SpritePlayer::RemoveSprite(SpriteObject* sprite)
{
    auto it = std::find(fSprites.begin(), fSprites.end(), sprite);
    // The null test matters during Run, when a search for null could match an emptied slot.
    if (!sprite || it == fSprites.end()) {
        return;
    }
    if (!fRunning) {
        fSprites.erase(it);
        return;
    }
    // Run is walking the list by index, so the slot is only emptied and its position noted, in
    // ascending order; erasing now would shift later sprites and make Run skip one.
    const int position = (int)(it - fSprites.begin());
    *it = nullptr;
    fRemovals.insert(std::lower_bound(fRemovals.begin(), fRemovals.end(), position), position);
}

void SpritePlayer::Run(lua_State* L, U64 time)
{
    fTime = time;
    fRunning = true;
    // The count is taken up front, so sprites that a listener adds wait for the next Run.
    const size_t count = fSprites.size();
    for (size_t i = 0; i < count && i < fSprites.size(); ++i) {
        if (SpriteObject* sprite = fSprites[i]) {
            sprite->Update(L, time);
        }
    }
    fRunning = false;
    // Erasing from the highest position down keeps the rest valid: with 1 and 3 noted, removing 3
    // first leaves 1 in place.
    for (auto it = fRemovals.rbegin(); it != fRemovals.rend(); ++it) {
        fSprites.erase(fSprites.begin() + *it);
    }
    fRemovals.clear();
}

} // namespace Vex
