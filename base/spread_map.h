// A hash map by text whose growth never moves all of it at once: its entries are kept in kParts maps
// chosen by the key's hash, so a rehash as it grows moves the entries of one part only, and the parts,
// growing alike but not in step, rehash at different insertions. For tables that grow by thousands
// while keys are being waited for (the other positions' QSOs of a catch-up).
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

namespace tarn {

template <typename V>
class SpreadMap {
 public:
  static constexpr std::size_t kParts = 64;
  using Part = std::unordered_map<std::string, V>;

  // The part that holds `key` (or will).
  Part& part(const std::string& key) { return parts_[partOf(key)]; }
  const Part& part(const std::string& key) const { return parts_[partOf(key)]; }
  std::array<Part, kParts>& parts() { return parts_; }
  const std::array<Part, kParts>& parts() const { return parts_; }

  V& operator[](const std::string& key) { return part(key)[key]; }
  std::size_t count(const std::string& key) const { return part(key).count(key); }
  std::size_t size() const {
    std::size_t n = 0;
    for (const Part& p : parts_) n += p.size();
    return n;
  }
  void clear() {
    for (Part& p : parts_) p.clear();
  }
  // Room for `n` entries in all.
  void reserve(std::size_t n) {
    for (Part& p : parts_) p.reserve(n / kParts + 1);
  }

 private:
  // The hash's top bits: the parts' own buckets go by the rest of it.
  static std::size_t partOf(const std::string& key) {
    return (std::hash<std::string>{}(key) >> (sizeof(std::size_t) * 8 - 6)) % kParts;
  }
  std::array<Part, kParts> parts_;
};

}  // namespace tarn
