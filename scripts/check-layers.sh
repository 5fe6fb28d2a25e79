#!/usr/bin/env bash
# Fails when a source under Classes/ includes a header from a higher layer. The layers, lowest
# first (docs/architecture.md says why):
#   0 Foundation (with Foundation/Core)
#   1 Platform/Host          2 Platform (the facade over Host)
#   3 ObjectStore, Networking, Audio, External
#   4 SceneGraph, Rendering, Actions
#   5 Widgets, Screens, Items, Skinning
#   then the game, every other folder of Classes/, in the order of game_order below: Common,
#   Product (the services the areas share), the areas from the gun up to the hub and the
#   profile, and App (the composition root, which installs every area).
# A file may include its own layer and those below; there are no exceptions. Where a lower
# layer must reach a higher one, it declares an interface (a hook, a link slot) the higher one
# installs. A game folder missing from game_order fails the check until it is given its place.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/Classes"

# The game's order, lowest first; folders on one line share a layer (a gun's frame and its parts
# drive each other within every shot).
game_order=(
    "Common"
    "Product"
    "Guns GunParts"
    "Collection"
    "Cards"
    "Crates"
    "Store"
    "Season"
    "Clans"
    "ClanEmblems"
    "Contests"
    "Customisation"
    "Stickers"
    "Merging"
    "Trading"
    "Range"
    "Home"
    "Profile"
    "App"
)
declare -A game_layer
step=6
for folders in "${game_order[@]}"; do
    for folder in $folders; do game_layer[$folder]=$step; done
    step=$((step + 1))
done

layer_of() {  # a path below ZephrinLibraries/ (or a game path) -> its layer, or "" when unknown
    case "$1" in
        Foundation/*) echo 0 ;;
        Platform/Host/*) echo 1 ;;
        Platform/*) echo 2 ;;
        ObjectStore/* | Networking/* | Audio/* | External/*) echo 3 ;;
        SceneGraph/* | Rendering/* | Actions/*) echo 4 ;;
        Widgets/* | Screens/* | Items/* | Skinning/*) echo 5 ;;
        *)
            local top="${1%%/*}"
            if [[ "$top" != "$1" && -d "$top" && "$top" != ZephrinLibraries ]]; then echo "${game_layer[$top]}"; fi
            ;;
    esac
}

for folder in */; do
    folder="${folder%/}"
    if [[ "$folder" != ZephrinLibraries && -z "${game_layer[$folder]:-}" ]]; then
        echo "check-layers: the game folder $folder has no place in game_order"
        exit 1
    fi
done

found=$(mktemp)
trap 'rm -f "$found"' EXIT
while IFS= read -r -d '' file; do
    relative="${file#./}"
    inner="${relative#ZephrinLibraries/}"
    from=$(layer_of "$inner")
    [[ -z "$from" ]] && continue
    while IFS= read -r included; do
        to=$(layer_of "$included")
        if [[ -n "$to" && "$to" -gt "$from" ]]; then
            echo "$relative -> $included" >>"$found"
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0)

if [[ -s "$found" ]]; then
    echo "check-layers: includes that go up a layer (let the lower layer define an interface the higher one installs):"
    sort -u "$found" | sed 's/^/  /'
    exit 1
fi
echo "check-layers: no include goes up a layer"
