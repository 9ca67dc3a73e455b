#pragma once
// A list that grows by whole chunks: the interval rows of the report. A vector that doubles
// holds its old and its new block at once while it moves (three times the rows, for a
// moment) and keeps up to half its capacity unused; chunks are never moved, so the memory
// stays at the rows there are and one chunk more. Indexed like a vector, and its
// iterators are random access, so the writers walk it as they would a vector.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace trevolo::report {

template <class T, std::size_t kChunk = 1024>
class ChunkedList {
  template <bool kConst>
  class Iter;

 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  ChunkedList() = default;
  ChunkedList(std::initializer_list<T> items) { Append(items); }
  ChunkedList(const std::vector<T>& items) { Append(items); }  // NOLINT: built as a vector is
  ChunkedList(const ChunkedList& other) { Append(other); }
  ChunkedList(ChunkedList&&) noexcept = default;
  ChunkedList& operator=(const ChunkedList& other) {
    if (this != &other) {
      clear();
      Append(other);
    }
    return *this;
  }
  ChunkedList& operator=(ChunkedList&&) noexcept = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  const T& operator[](std::size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  T& at(std::size_t i) { return (*this)[Checked(i)]; }
  const T& at(std::size_t i) const { return (*this)[Checked(i)]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  T& emplace_back() {
    if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<T[]>(kChunk));
    return (*this)[size_++];
  }
  void push_back(const T& item) { emplace_back() = item; }
  // Hands every item on to `take`, in order, letting each chunk go as soon as its items are
  // handed on: a list made from another holds the two at once for one chunk only. Empty after.
  template <class Take>
  void Drain(Take&& take) {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      const std::size_t count = std::min(kChunk, size_ - c * kChunk);
      for (std::size_t i = 0; i < count; ++i) take(std::move(chunks_[c][i]));
      chunks_[c].reset();
    }
    clear();
  }
  void clear() {
    chunks_.clear();
    size_ = 0;
  }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  template <class Items>
  void Append(const Items& items) {
    for (const T& item : items) push_back(item);
  }
  std::size_t Checked(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("ChunkedList::at");
    return i;
  }

  template <bool kConst>
  class Iter {
    using List = std::conditional_t<kConst, const ChunkedList, ChunkedList>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<kConst, const T&, T&>;
    using pointer = std::conditional_t<kConst, const T*, T*>;

    Iter() = default;
    Iter(List* list, std::size_t i) : list_(list), i_(static_cast<difference_type>(i)) {}
    operator Iter<true>() const requires(!kConst) {  // NOLINT: as the iterator of a vector does
      return {list_, static_cast<std::size_t>(i_)};
    }

    reference operator*() const { return (*list_)[static_cast<std::size_t>(i_)]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iter& operator++() { return *this += 1; }
    Iter operator++(int) { return Step(1); }
    Iter& operator--() { return *this -= 1; }
    Iter operator--(int) { return Step(-1); }
    Iter& operator+=(difference_type n) {
      i_ += n;
      return *this;
    }
    Iter& operator-=(difference_type n) { return *this += -n; }
    friend Iter operator+(Iter it, difference_type n) { return it += n; }
    friend Iter operator+(difference_type n, Iter it) { return it += n; }
    friend Iter operator-(Iter it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) { return a.i_ - b.i_; }
    friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const Iter& a, const Iter& b) { return a.i_ <=> b.i_; }

   private:
    Iter Step(difference_type n) {
      Iter before = *this;
      *this += n;
      return before;
    }

    List* list_ = nullptr;
    difference_type i_ = 0;
  };

  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace trevolo::report
