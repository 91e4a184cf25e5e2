#!/usr/bin/env bash
# Refreshes the seed corpora that come from the demo store server: replies of
# every service method, a download page, the package's response headers, and
# small ZIP archives made with bsdtar. Needs a built build/bin/velstore-server.
#   tests/fuzz/makeseeds.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
corpus=$here/corpus
work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$build/bin/velstore-server" --port 0 --db "$work/db" >"$work/server.out" 2>/dev/null &
server_pid=$!
for _ in $(seq 100); do
    base=$(head -n 1 "$work/server.out" 2>/dev/null || true)
    [ -n "$base" ] && break
    sleep 0.2
done
[ -n "$base" ] || { echo "the demo server did not start" >&2; exit 1; }

# The request document of one call: method, then name=value pairs.
document() {
    local method=$1
    shift
    printf '<methodCall>\n    <methodName>%s</methodName>\n    <params>\n' "$method"
    printf '        <param>\n            <value>\n                <struct>\n'
    local pair
    for pair in "$@"; do
        printf '                    <item>\n                        <name>%s</name>\n' "${pair%%=*}"
        printf '                        <value>\n                            <string>%s</string>\n' "${pair#*=}"
        printf '                        </value>\n                    </item>\n'
    done
    printf '                </struct>\n            </value>\n        </param>\n    </params>\n</methodCall>'
}

call() {
    document "$@" | curl -s -X POST -H 'Content-Type: text/xml' --data-binary @- "$base/ws/server.php"
}

mkdir -p "$corpus"/{replyparser,downloadpage,disposition,zipunpacker}
r=$corpus/replyparser
call WS_Authenticate userid=demo password=demo >"$r/authenticate.xml"
token=$(sed -n 's:.*<name>token</name>.*<value>\(.*\)</value>.*:\1:p' "$r/authenticate.xml" | head -n 1)
if [ -z "$token" ]; then
    token=$(tr -d '\n' <"$r/authenticate.xml" | sed -n 's:.*<name>token</name> *<value>\([^<]*\)</value>.*:\1:p')
fi
call WS_Authenticate userid=demo password=wrong >"$r/authenticate-refused.xml"
call WS_BoughtAppsCount userid=demo pattern= token="$token" >"$r/boughtappscount.xml"
call WS_BoughtApps userid=demo pattern= from=1 to=3 token="$token" >"$r/boughtapps.xml"
call WS_SearchAppsCount userid=demo pattern= catid= token="$token" >"$r/searchappscount.xml"
call WS_SearchApps userid=demo pattern= catid= from=1 to=3 token="$token" >"$r/searchapps.xml"
call WS_Getcategories userid=demo token="$token" >"$r/getcategories.xml"
call WS_GetTopRatedApp userid=demo categoryid= from=1 to=2 token="$token" >"$r/gettoprated.xml"
call WS_GetAppInfor userid=demo appid=13784 token="$token" >"$r/getappinfor.xml"
call WS_UpdateRate userid=demo appid=13784 rate=4 token="$token" >"$r/updaterate.xml"
call WS_GetNewestApp userid=demo categoryid= from=1 to=2 token=expired >"$r/expired.xml"
call WS_GenDownloadLink userid=demo appid=13784 token="$token" os=Linux bits=64 >"$r/gendownloadlink.xml"
link=$(tr -d '\n' <"$r/gendownloadlink.xml" | sed -n 's:.*<name>url</name> *<value>\([^<]*\)</value>.*:\1:p')
link=${link//&amp;/&}
call WS_Logout userid=demo token="$token" >"$r/logout.xml"

curl -s "$link" >"$corpus/downloadpage/page.html"
file=$(grep -o "/ws/at.php?file=[^']*" "$corpus/downloadpage/page.html" | head -n 1)
curl -s -D "$work/headers" -o "$work/package" "$base$file"
grep -i '^content-disposition:' "$work/headers" | tr -d '\r' >"$corpus/disposition/server.txt"

# Archives: a plain one, one with folders, one with a link, one whose
# entries climb out (kept by -P) and one behind a drive letter.
z=$corpus/zipunpacker
mkdir -p "$work/tree/app/data"
printf 'MZ' >"$work/tree/app/setup.exe"
printf 'hello\n' >"$work/tree/app/data/readme.txt"
ln -s ../setup.exe "$work/tree/app/data/link"
(cd "$work/tree/app" && bsdtar -c --format zip -f "$z/plain.zip" setup.exe)
(cd "$work/tree/app" && bsdtar -c --format zip -f "$z/folders.zip" setup.exe data/readme.txt data)
(cd "$work/tree/app" && bsdtar -c --format zip -f "$z/link.zip" data/link setup.exe)
(cd "$work/tree/app" && bsdtar -c --format zip -P -s ',^,../,' -f "$z/climbing.zip" setup.exe)
(cd "$work/tree/app" && bsdtar -c --format zip --options zip:compression=store -f "$z/stored.zip" data/readme.txt)
(cd "$work/tree/app" && bsdtar -c --format zip -s ',^,./C:/,' -f "$z/drive-letter.zip" setup.exe)
# The staged install takes the same archives.
mkdir -p "$corpus/stagedinstall"
cp "$z"/plain.zip "$z"/folders.zip "$z"/link.zip "$z"/climbing.zip "$z"/stored.zip \
    "$z"/drive-letter.zip "$corpus/stagedinstall/"
echo "Seeds written to $corpus"
