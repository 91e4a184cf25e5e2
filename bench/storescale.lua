-- wrk script of benchmark 9: one sign-in and the front page's two service
-- calls (count, first ten apps), in turn on every connection. The front page
-- is another user's, with a token signed in before the run, so the many
-- sign-ins never push its session out:
--   wrk ... -- USER PASSWORD FRONT_USER FRONT_TOKEN
local user, password, front_user, token
-- Global, so that done() can read it from each thread.
failures = 0
local threads = {}

local function item(name, value)
    return "<item><name>" .. name .. "</name><value><string>" .. value ..
               "</string></value></item>"
end

local function call(method, items)
    local body = "<methodCall><methodName>" .. method .. "</methodName><params><param>" ..
                     "<value><struct>" .. table.concat(items) .. "</struct></value>" ..
                     "</param></params></methodCall>"
    return wrk.format("POST", "/ws/server.php", {["Content-Type"] = "text/xml"}, body)
end

local requests = {}
local next_request = 0

function setup(thread)
    table.insert(threads, thread)
end

function init(args)
    user, password, front_user, token = args[1], args[2], args[3], args[4]
    requests = {
        call("WS_Authenticate", {item("userid", user), item("password", password)}),
        call("WS_SearchAppsCount", {item("userid", front_user), item("pattern", ""),
                                    item("catid", ""), item("token", token)}),
        call("WS_SearchApps", {item("userid", front_user), item("pattern", ""), item("catid", ""),
                               item("from", "1"), item("to", "10"), item("token", token)}),
    }
end

function request()
    next_request = next_request % #requests + 1
    return requests[next_request]
end

function response(status, headers, body)
    if status ~= 200 or not body:find("<name>error_code</name>%s*<value>0</value>") then
        failures = failures + 1
    end
end

function done(summary, latency, requests)
    local total = 0
    for _, thread in ipairs(threads) do
        total = total + thread:get("failures")
    end
    io.write(string.format("FAILURES %d\n", total))
end
