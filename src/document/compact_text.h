#pragma once

// A text of any bytes held in 16 bytes: up to 15 bytes inside the record itself, a longer one in a heap block
// of exactly its length. Face records hold two texts each (the texture name, mostly up to 15 bytes, and the
// rest of the line, mostly empty), and a std::string takes 32 bytes for either; on a large map that is a fifth
// of the document. Every byte is kept, zero bytes too: the text is counted, not ended.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace zd {

class CompactText {
public:
    static constexpr std::size_t kInline = 15;

    CompactText() noexcept { clearInline(); }
    CompactText(std::string_view text) { set(text); }
    CompactText(const std::string& text) { set(text); }
    CompactText(const char* text) { set(std::string_view(text)); }
    CompactText(const CompactText& other) { set(other.view()); }
    CompactText(CompactText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.clearInline();
    }
    ~CompactText() { release(); }

    CompactText& operator=(const CompactText& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.clearInline();
        }
        return *this;
    }
    CompactText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    CompactText& operator=(const std::string& text) { return *this = std::string_view(text); }
    CompactText& operator=(const char* text) { return *this = std::string_view(text); }

    std::string_view view() const noexcept {
        if (onHeap()) return {heapData(), heapSize()};
        return {bytes_, static_cast<std::size_t>(static_cast<unsigned char>(bytes_[kInline]))};
    }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return size() == 0; }
    void clear() noexcept { release(); }
    // The bytes of the heap block a long text takes; 0 for a text held inside the record.
    std::size_t heapBytes() const noexcept { return onHeap() ? sizeof(uint64_t) + heapSize() : 0; }

    friend bool operator==(const CompactText& a, const CompactText& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const CompactText& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const CompactText& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const CompactText& a, const char* b) noexcept { return a.view() == b; }
    friend std::string operator+(const std::string& a, const CompactText& b) {
        std::string out = a;
        out += b.view();
        return out;
    }
    friend std::string operator+(const char* a, const CompactText& b) { return std::string(a) + b; }
    friend std::string operator+(const CompactText& a, const std::string& b) { return a.str() + b; }
    friend std::ostream& operator<<(std::ostream& out, const CompactText& text) { return out << text.view(); }

private:
    static constexpr unsigned char kHeapMark = 0xFF;

    bool onHeap() const noexcept { return static_cast<unsigned char>(bytes_[kInline]) == kHeapMark; }
    // A long text's block starts with its length, so the record needs room for the pointer alone.
    char* block() const noexcept {
        char* start = nullptr;
        std::memcpy(&start, bytes_, sizeof start);
        return start;
    }
    const char* heapData() const noexcept { return block() + sizeof(uint64_t); }
    std::size_t heapSize() const noexcept {
        uint64_t size = 0;
        std::memcpy(&size, block(), sizeof size);
        return static_cast<std::size_t>(size);
    }
    void clearInline() noexcept { std::memset(bytes_, 0, sizeof bytes_); }
    void release() noexcept {
        if (onHeap()) delete[] block();
        clearInline();
    }
    // The text is copied before the old block goes, so a text assigned a part of itself stays whole.
    void assign(std::string_view text) {
        CompactText copy(text);
        *this = std::move(copy);
    }
    void set(std::string_view text) {
        clearInline();
        if (text.size() <= kInline) {
            if (!text.empty()) std::memcpy(bytes_, text.data(), text.size());
            bytes_[kInline] = static_cast<char>(text.size());
            return;
        }
        const uint64_t size = text.size();
        char* start = new char[sizeof size + text.size()];
        std::memcpy(start, &size, sizeof size);
        std::memcpy(start + sizeof size, text.data(), text.size());
        std::memcpy(bytes_, &start, sizeof start);
        bytes_[kInline] = static_cast<char>(kHeapMark);
    }

    char bytes_[16];
};

static_assert(sizeof(CompactText) == 16);

}  // namespace zd
