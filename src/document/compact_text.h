#pragma once

// A text of any bytes held in four bytes: its place in a table of the distinct texts, kept once for the whole
// process. Face records hold two texts each, the texture name and the rest of the line, and a map holds a few
// hundred distinct names and mostly empty or repeated rests for tens of thousands of faces; a std::string
// takes 32 bytes for either. Every byte is kept, zero bytes too: the text is counted, not ended. Texts are
// told apart by their bytes, so two texts have the same place exactly when they are equal. The table only
// grows, so a place stays valid for every document, the undo history and the clipboard alike; a text may be
// made on several threads at once and read on any thread at any time.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace zd {

// The place of the text, added when it is new; place 0 is the empty text.
int32_t internText(std::string_view text);

// The text at a place; a place the table does not hold gives the empty text.
std::string_view textAt(int32_t place);

class CompactText {
public:
    constexpr CompactText() noexcept = default;
    CompactText(std::string_view text) : place_(internText(text)) {}
    CompactText(const std::string& text) : place_(internText(text)) {}
    CompactText(const char* text) : place_(internText(text)) {}

    CompactText& operator=(std::string_view text) {
        place_ = internText(text);
        return *this;
    }
    CompactText& operator=(const std::string& text) { return *this = std::string_view(text); }
    CompactText& operator=(const char* text) { return *this = std::string_view(text); }

    std::string_view view() const noexcept { return textAt(place_); }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const noexcept { return view().data(); }
    std::size_t size() const noexcept { return view().size(); }
    bool empty() const noexcept { return place_ == 0; }
    void clear() noexcept { place_ = 0; }
    int32_t place() const noexcept { return place_; }

    friend bool operator==(const CompactText& a, const CompactText& b) noexcept { return a.place_ == b.place_; }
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
    int32_t place_ = 0;
};

static_assert(sizeof(CompactText) == 4);

}  // namespace zd
