# Shared by the entry scripts: project root, job count, configure and build.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

# configure_and_build <build dir> <cmake args...>
configure_and_build() {
    local dir="$1"; shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null || return 1
    local start end
    start=$(date +%s)
    cmake --build "$dir" -j "$jobs" || return 1
    end=$(date +%s)
    echo "build wall time ($(basename "$dir")): $((end - start)) s"
}
