// Sprites: rectangles whose fill is an image-sheet paint showing one frame of
// a named sequence at a time, and the sprite player that the display runs
// once per frame to advance every playing sprite and raise "sprite" events.
#pragma once

#include "Vex_ImageSheet.h"
#include "Vex_ShapeObject.h"
#include "Vex_String.h"

#include <vector>

struct lua_State;

namespace Vex {

class ImageSheetPaint;
class SpritePlayer;

class SpriteObjectSequence {
public:
    // Reads a sequence table; null without a positive "start" or a non-empty
    // "frames" table.
    static SpriteObjectSequence* Create(Vex_Allocator* allocator, lua_State* L, int index);
    ~SpriteObjectSequence();

    SpriteObjectSequence(const SpriteObjectSequence&) = delete;
    SpriteObjectSequence& operator=(const SpriteObjectSequence&) = delete;

    const char* GetName() const { return fName.GetString() ? fName.GetString() : ""; }
    // A sequence with a total time above 0 or a time table.
    bool IsTimed() const { return fTime > 0.0f || !fTimeArray.empty(); }
    bool HasTimeArray() const { return !fTimeArray.empty(); }
    Real GetTime() const { return fTime; }
    Real GetTimePerFrame() const { return fTimePerFrame; }
    S16 GetNumFrames() const { return fNumFrames; }
    int GetLoopCount() const { return fLoopCount; }
    bool IsBounce() const { return fLoopDirection == 1; }
    ImageSheetPaint* GetPaint() const { return fPaint; }
    const ImageSheetRef& GetSheet() const { return fSheet; }

    // Frames in one run of the sequence.
    int GetNumFramesInLoop() const;
    // The sheet frame of sequence frame i.
    int GetSheetFrame(int i) const;
    // The sheet frame at run position p; phase (when given) may receive 2
    // (bounce) or 3 (loop).
    int GetFrameIndex(int p, int* phase) const;
    // Duration of the frame that walk index idx reaches.
    Real GetDurationAt(int idx) const;
    // Time of the first p frames (a sum of the table, or p frames of the
    // per-frame time).
    Real GetTimeOfFrames(int p) const;
    // Period of the per-frame walk.
    int GetPeriod() const;

private:
    SpriteObjectSequence(Vex_Allocator* allocator);

    ImageSheetPaint* fPaint;
    ImageSheetRef fSheet;
    String fName;
    Real fTime;
    std::vector<Real> fTimeArray;
    Real fTimePerFrame;
    S16 fNumFrames;
    S16 fStartFrame;
    std::vector<S16> fFrames;
    int fLoopCount;
    int fLoopDirection;
};

class SpriteObject : public RectObject {
public:
    enum Flags : U16 {
        kIsPlaying = 0x1,
        kIsStarted = 0x2,
        kIsEnded = 0x4,
        kIsRemoved = 0x8,
        kHasMultipleSheets = 0x10,
        kIsTrimmedFrame = 0x20,
    };

    // Null when the sheet has no frames.
    static SpriteObject* Create(Vex_Allocator* allocator, const ImageSheetRef& sheet, SpritePlayer& player);
    ~SpriteObject() override;

    // The fill becomes the sprite's own image-sheet paint and the sprite
    // joins the player.
    void Initialize(Vex_Allocator* allocator);
    // Takes the sequence (null is ignored).
    void AddSequence(SpriteObjectSequence* sequence);

    void Play();
    void Pause();
    void SetSequence(const char* name);
    void SetFrame(int index);
    void SetTimeScale(Real scale);
    Real GetTimeScale() const { return fTimeScale; }
    void UseFrameForAnchors(int index);

    bool IsPlaying() const;
    const char* GetSequenceName() const;
    int GetNumFrames() const;
    // 0-based frame of the current sequence.
    int GetFrame() const;
    U16 GetSpriteFlags() const { return fSpriteFlags; }
    int GetSequenceCount() const { return (int)fSequences.size(); }

    // One step of the player.
    void Update(lua_State* L, U64 time);

    // DisplayObject
    void GetSelfBoundsForAnchor(Rect& rect) const override;
    bool GetTrimmedFrameOffsetForAnchor(Real& dx, Real& dy) const override;
    const LuaProxyVTable& GetProxyVTable() const override;

    // The sprite property table (installed by the Lua library).
    static void SetProxyVTable(const LuaProxyVTable* table);

private:
    SpriteObject(Vex_Allocator* allocator, Real width, Real height, const ImageSheetRef& sheet, SpritePlayer& player);

    SpriteObjectSequence* GetCurrentSequence() const;
    void ApplyFrame(int sheetFrame);
    void Restart();
    void ResetTimeFrame();
    void DropAnchorFrame();

    ImageSheetPaint* fPaint;
    ImageSheetRef fSheet;
    std::vector<SpriteObjectSequence*> fSequences;
    SpritePlayer& fPlayer;
    Real fTimeScale;
    int fCurrentSequence;
    int fCurrentFrame;
    const ImageSheet::Frame* fAnchorFrame;
    U64 fStartTime;
    U64 fPlayTime;
    S32 fTimeOffset;
    int fTimeFrameIndex;
    Real fTimeFrameEnd;
    U16 fSpriteFlags;
};

class SpritePlayer {
public:
    SpritePlayer();
    ~SpritePlayer();

    SpritePlayer(const SpritePlayer&) = delete;
    SpritePlayer& operator=(const SpritePlayer&) = delete;

    void AddSprite(SpriteObject* sprite);
    // During a run the sprite's slot is emptied (never the sprite touched:
    // it may be being destroyed) and purged after the run.
    void RemoveSprite(SpriteObject* sprite);
    void Run(lua_State* L, U64 time);
    U64 GetTime() const { return fTime; }
    size_t GetCount() const;
    bool IsRunning() const { return fRunning; }

private:
    U64 fTime;
    std::vector<SpriteObject*> fSprites;
    std::vector<int> fRemovals;
    bool fRunning;
};

} // namespace Vex
