#pragma once
// A small dense matrix of doubles with product and Gauss-Jordan inverse. Header-only, so the
// ICC profile library, the colour-profile library and monitor control can each compile it in.
//
// Neither operation reports a failure: a product of mismatched sizes and the inverse of a
// non-square or singular matrix each give a copy of the left operand. Callers that must know
// whether an inverse exists ask `invertible()` or use `inverse(bool&)`.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace lx {

class Matrix {
public:
    Matrix(int16_t rows, int16_t cols)
        : rows_(rows < 0 ? int16_t(0) : rows),
          cols_(cols < 0 ? int16_t(0) : cols),
          cells_(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), 0.0) {}

    // 3 x 3, row by row: cell (i, j) is values[3i + j].
    explicit Matrix(const double values[9]) : rows_(3), cols_(3), cells_(values, values + 9) {}

    Matrix(const Matrix&) = default;
    Matrix(Matrix&&) noexcept = default;
    Matrix& operator=(const Matrix&) = default;
    Matrix& operator=(Matrix&&) noexcept = default;

    // Copies the other matrix's size and cells; always true.
    bool assign(const Matrix& other) {
        *this = other;
        return true;
    }

    int16_t rows() const { return rows_; }
    int16_t cols() const { return cols_; }

    // Cell access by row, then column; the caller keeps the indices inside the matrix.
    double& operator()(int r, int c) { return cells_[index(r, c)]; }
    double operator()(int r, int c) const { return cells_[index(r, c)]; }
    double& at(int r, int c) { return cells_.at(checked(r, c)); }
    double at(int r, int c) const { return cells_.at(checked(r, c)); }

    // this x other; a copy of this when other's rows differ from this matrix's columns.
    Matrix multiply(const Matrix& other) const {
        if (other.rows_ != cols_) return *this;
        Matrix out(rows_, other.cols_);
        for (int i = 0; i < rows_; ++i)
            for (int j = 0; j < other.cols_; ++j) {
                double sum = 0.0;
                for (int k = 0; k < cols_; ++k) sum += (*this)(i, k) * other(k, j);
                out(i, j) = sum;
            }
        return out;
    }

    // Gauss-Jordan elimination with partial pivoting (the first row wins a tie). A non-square
    // or singular matrix gives a copy of itself; `ok` says whether the inverse exists.
    Matrix inverse(bool& ok) const {
        ok = false;
        if (rows_ != cols_) return *this;
        const int n = rows_;
        Matrix work(*this);
        Matrix inv(rows_, cols_);
        for (int i = 0; i < n; ++i) inv(i, i) = 1.0;
        for (int j = 0; j < n; ++j) {
            int pivot = j;
            double best = std::fabs(work(j, j));
            for (int r = j + 1; r < n; ++r) {
                double v = std::fabs(work(r, j));
                if (v > best) {
                    best = v;
                    pivot = r;
                }
            }
            if (best == 0.0) return *this;
            if (pivot != j)
                for (int c = 0; c < n; ++c) {
                    std::swap(work(j, c), work(pivot, c));
                    std::swap(inv(j, c), inv(pivot, c));
                }
            const double reciprocal = 1.0 / work(j, j);
            for (int c = 0; c < n; ++c) {
                work(j, c) *= reciprocal;
                inv(j, c) *= reciprocal;
            }
            for (int l = 0; l < n; ++l) {
                if (l == j) continue;
                const double f = work(l, j);
                for (int c = 0; c < n; ++c) {
                    work(l, c) -= f * work(j, c);
                    inv(l, c) -= f * inv(j, c);
                }
            }
        }
        ok = true;
        return inv;
    }
    Matrix inverse() const {
        bool ok = false;
        return inverse(ok);
    }
    bool invertible() const {
        bool ok = false;
        inverse(ok);
        return ok;
    }

private:
    size_t index(int r, int c) const { return static_cast<size_t>(r) * static_cast<size_t>(cols_) + static_cast<size_t>(c); }
    size_t checked(int r, int c) const {
        if (r < 0 || c < 0 || r >= rows_ || c >= cols_) return cells_.size();  // at() then throws
        return index(r, c);
    }

    int16_t rows_;
    int16_t cols_;
    std::vector<double> cells_;
};

}  // namespace lx
