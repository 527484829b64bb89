# awk -v EXEMPT="<names>" -v OPENS="<macros>" -v CLOSES="<macros>" -f BatchedNames.awk <files>
#
# The file-scope names that two files of one batched folder both define:
# names in an anonymous namespace, `static` and constant ones at namespace
# scope, and aliases (functions, types, constants, variables and the values
# of an unscoped enum). Files of one folder may share a unit, where two such
# definitions meet: in the same namespace, or with one in a namespace inside
# the other's, which the other's file opens too, so that there the one hides
# the other. A folder is the first two parts of a file's path (the
# first alone for a file directly below it), as the build groups its units.
# Files that compile alone are left out. Prints one line per name:
#   <folder>\t<name>\t<file>:<line>[, <file>:<line>...]
# EXEMPT: names, separated by spaces, that the unit itself keeps apart.
# OPENS, CLOSES: names of macros whose calls open and close a body.
#
# C++ is read only as far as that takes: comments, strings and the
# preprocessor's lines are skipped, braces are counted, and the statements
# at namespace scope are told apart by their shape.

BEGIN {
    count = split(EXEMPT, list, " ")
    for (i = 1; i <= count; i++)
        exempt[list[i]] = 1
    # A call of an opening macro opens a body, one of a closing macro closes it.
    count = split(OPENS, list, " ")
    for (i = 1; i <= count; i++)
        openingMacro[list[i]] = 1
    count = split(CLOSES, list, " ")
    for (i = 1; i <= count; i++)
        closingMacro[list[i]] = 1
    macros = OPENS " " CLOSES
    gsub(/^ +| +$/, "", macros)
    gsub(/ +/, "|", macros)
    if (macros != "")
        macros = "(" macros ") ?\\("
    # Words in the place of a declared name that declare none.
    keywords = " static_assert decltype alignas sizeof noexcept __attribute__ operator if while for switch return "
}

# The batched folder of a path relative to the tree.
function folderOf(path,    parts, n) {
    n = split(path, parts, "/")
    return n > 2 ? parts[1] "/" parts[2] : parts[1]
}

function resetFile() {
    depth = 0; anonymous = 0; afterMember = 0; tailText = ""; inBlock = 0; rawEnd = ""; continued = 0; skipToSemi = 0; enumDepth = 0
    clearStatement()
}

function clearStatement() {
    stmt = ""; fragments = 0
}

# Appends text of the statement being read, remembering its line.
function append(text) {
    if (text ~ /[^ \t]/) {
        fragmentText[++fragments] = text
        fragmentLine[fragments] = FNR
    }
    stmt = stmt " " text
}

# The line of the statement's first fragment that holds the word.
function lineOf(word,    i) {
    for (i = 1; i <= fragments; i++)
        if (hasWord(fragmentText[i], word))
            return fragmentLine[i]
    return fragments ? fragmentLine[1] : FNR
}

# Whether the word stands in the text as a whole identifier.
function hasWord(text, word,    at, before, after) {
    while ((at = index(text, word)) > 0) {
        before = substr(text, at - 1, 1)
        after = substr(text, at + length(word), 1)
        if ((at == 1 || before !~ /[A-Za-z0-9_]/) && after !~ /[A-Za-z0-9_]/)
            return 1
        text = substr(text, at + length(word))
    }
    return 0
}

# The line without comments and literals (a literal leaves an empty one).
function clean(s,    out, rest, at, delim, ending) {
    out = ""
    while (match(s, /\/\/|\/\*|["']/)) {
        out = out substr(s, 1, RSTART - 1)
        rest = substr(s, RSTART)
        if (substr(rest, 1, 2) == "//")
            return out
        if (substr(rest, 1, 2) == "/*") {
            at = index(substr(rest, 3), "*/")
            if (!at) {
                inBlock = 1
                return out
            }
            out = out " "
            s = substr(rest, at + 4)
            continue
        }
        if (substr(rest, 1, 1) == "'") {
            # A digit separator inside a number (2'000'000).
            if (out ~ /(^|[^A-Za-z_0-9])[0-9][0-9A-Za-z']*$/) {
                out = out "'"
                s = substr(rest, 2)
                continue
            }
            if (!match(rest, /^'([^'\\]|\\.)*'/))
                return out
            out = out "0"
            s = substr(rest, RLENGTH + 1)
            continue
        }
        if (out ~ /(^|[^A-Za-z_0-9])(u8|u|U|L)?R$/) {
            at = index(rest, "(")
            delim = substr(rest, 2, at - 2)
            ending = ")" delim "\""
            at = index(rest, ending)
            out = out "\"\""
            if (!at) {
                rawEnd = ending
                return out
            }
            s = substr(rest, at + length(ending))
            continue
        }
        if (!match(rest, /^"([^"\\]|\\.)*"/))
            return out
        out = out "\"\""
        s = substr(rest, RLENGTH + 1)
    }
    return out s
}

# The text with its blanks run together, trimmed, without GNU attributes.
function normalise(text) {
    if (index(text, "__attribute__"))
        gsub(/__attribute__ ?\(\([^()]*(\([^()]*\))?[^()]*\)\)/, "", text)
    gsub(/[ \t]+/, " ", text)
    sub(/^ /, "", text)
    sub(/ $/, "", text)
    return text
}

function inAnonymous() {
    return anonymous > 0
}

# The scopes braces open, innermost at kind[depth]: "a" an anonymous
# namespace, "n" a named one, "x" an extern "C" block, "e" the body of an
# unscoped enum, "m" a constructor member's braced initialiser, "o" any
# other body. tail[depth]: 1 when a `;` ends the definition after the
# body, 2 when a variable's name may come before it.
function push(k) {
    kind[++depth] = k
    tail[depth] = 0
    if (k == "a")
        anonymous++
}

function pop() {
    if (depth == 0)
        return
    if (kind[depth] == "a")
        anonymous--
    depth--
}

# The named namespaces around the statement, outermost first.
function scope(    i, path) {
    path = ""
    for (i = 1; i <= depth; i++)
        if (kind[i] == "n")
            path = path "::" spaceName[i]
    return path
}

# The text after a leading `template <...>`, `[[...]]`, `alignas(...)`,
# `__attribute__((...))` or a macro's call (MACRO(...)); isTemplate and
# isSpecialisation say whether there was a template head and whether it was
# `template <>`. The text is normalised.
function stripHeads(text,    at, level, c) {
    isSpecialisation = 0; isTemplate = 0
    while (text ~ /^(template ?<|\[\[|(alignas|__attribute__|[A-Z][A-Z0-9_]*) ?\()/) {
        if (text ~ /^template/) {
            isTemplate = 1
            if (text ~ /^template ?< ?>/)
                isSpecialisation = 1
            level = 0
            for (at = index(text, "<"); at <= length(text); at++) {
                c = substr(text, at, 1)
                if (c == "<") level++
                else if (c == ">" && --level == 0) break
            }
            text = substr(text, at + 1)
        } else if (text ~ /^\[\[/)
            text = substr(text, index(text, "]]") + 2)
        else
            text = afterParens(text)
        sub(/^ /, "", text)
    }
    return text
}

# The text after the first balanced (...) group.
function afterParens(text,    at, level, c) {
    level = 0
    for (at = index(text, "("); at <= length(text); at++) {
        c = substr(text, at, 1)
        if (c == "(") level++
        else if (c == ")" && --level == 0) break
    }
    return substr(text, at + 1)
}

# The place of the first `c` outside (), <> and [] (0 when none); an `=`
# of a comparison does not count.
function topLevel(text, c,    at, level, angle, ch, next_, prev, later) {
    at = index(text, c)
    if (!at)
        return 0
    # The `=` of an `operator=` assigns nothing.
    if (c == "=" && substr(text, 1, at - 1) ~ /operator ?$/) {
        later = topLevel(substr(text, at + 1), c)
        return later ? at + later : 0
    }
    # Most heads hold no brackets before it.
    if (substr(text, 1, at - 1) !~ /[<(\[]/ && (c != "=" || (substr(text, at - 1, 1) !~ /[=!<>+*\/%&|^-]/ && substr(text, at + 1, 1) != "=")))
        return at
    level = 0; angle = 0
    for (at = 1; at <= length(text); at++) {
        ch = substr(text, at, 1)
        if (ch == c && c == "(" && level == 0 && angle == 0)
            return at
        if (ch == "(" || ch == "[") level++
        else if (ch == ")" || ch == "]") level--
        else if (ch == "<" && level == 0 && c != "<") {
            prev = substr(text, 1, at - 1)
            if (prev ~ /[A-Za-z0-9_] ?$/ && prev !~ /operator ?$/) angle++
        } else if (ch == ">" && angle > 0 && level == 0) angle--
        else if (ch == c && level == 0 && angle == 0) {
            if (c != "=")
                return at
            next_ = substr(text, at + 1, 1)
            prev = substr(text, at - 1, 1)
            if (next_ != "=" && prev !~ /[=!<>+*\/%&|^-]/)
                return at
            if (next_ == "=") at++
        }
    }
    return 0
}

# The identifier at the end of text, with the text before it in `before`.
function lastName(text,    name) {
    text = normalise(text)
    while (text ~ /\[[^\]]*\] ?$/)
        sub(/ ?\[[^\]]*\] ?$/, "", text)
    if (!match(text, /[A-Za-z_][A-Za-z_0-9]*$/))
        return ""
    name = substr(text, RSTART)
    before = substr(text, 1, RSTART - 1)
    return name
}

# Whether the text before a name reads as the type of a declaration.
function declarator(prefix,    plain) {
    plain = prefix
    while (gsub(/<[^<>]*>/, "", plain))
        ;
    return plain ~ /^(::)?[A-Za-z_][A-Za-z_0-9:*&() ]*[ *&]$/ && plain !~ /::$/
}

# A pointer to a function, or an array of them: `void (*const kName[2])()`.
# Records it when it is file-local; whether the text declares one.
function pointerVariable(statement, text,    prefix, name) {
    if (!match(text, /\( ?[*&] ?(const )?[A-Za-z_][A-Za-z_0-9]*/) || RSTART != topLevel(text, "(") ||
        !declarator(substr(text, 1, RSTART - 1)))
        return 0
    prefix = substr(text, 1, RSTART + RLENGTH - 1)
    match(prefix, /[A-Za-z_][A-Za-z_0-9]*$/)
    name = substr(prefix, RSTART)
    if (localVariable(statement, substr(prefix, 1, RSTART - 1)))
        record(name, "variable", lineOf(name), "")
    return 1
}

# A variable of internal linkage: in an anonymous namespace, static, or
# const at its top level (and not extern or inline).
function localVariable(statement, prefix,    plain) {
    if (hasWord(statement, "extern"))
        return 0
    if (inAnonymous())
        return 1
    if (hasWord(statement, "inline"))
        return 0
    if (hasWord(prefix, "static") || hasWord(prefix, "constexpr"))
        return 1
    if (prefix ~ /const ?$/)
        return 1
    plain = prefix
    while (gsub(/<[^<>]*>/, "", plain))
        ;
    return hasWord(plain, "const") && plain !~ /[*&]/
}

function record(name, what, line, text,    key, n) {
    if (name == "" || (name in exempt) || index(keywords, " " name " "))
        return
    key = folder SUBSEP name
    if ((key SUBSEP FILENAME) in seen)
        return
    seen[key SUBSEP FILENAME] = 1
    n = ++defined[key]
    defFile[key, n] = FILENAME
    defLine[key, n] = line
    defScope[key, n] = scope()
    defWhat[key, n] = what
    defText[key, n] = text
}

# A statement at namespace scope that ends with `;`.
function declaration(text,    body, equals, paren, name, prefix, words) {
    text = normalise(text)
    if (text ~ /^template (class|struct) /)
        return
    body = stripHeads(text)
    if (body == "" || isSpecialisation || body ~ /^(using namespace|extern|friend) /)
        return
    if (body ~ /^(using|namespace) [A-Za-z_][A-Za-z_0-9]* ?=/) {
        split(body, words, /[ =]/)
        record(words[2], "alias", lineOf(words[2]), body)
        return
    }
    if (body ~ /^using /)
        return
    if (body ~ /^typedef /) {
        sub(/ ?\([^()]*\)$/, "", body)
        name = lastName(body)
        if (name == "")
            return
        record(name, "alias", lineOf(name), text)
        return
    }
    if (body ~ /^(class|struct|union|enum)( |$)/ && body !~ /=/) {
        # A class template declared here may be specialised below it.
        if (isTemplate && inAnonymous() && match(body, /[A-Za-z_][A-Za-z_0-9]*$/))
            record(substr(body, RSTART), "type", lineOf(substr(body, RSTART)), "")
        return
    }
    if (pointerVariable(text, body))
        return
    equals = topLevel(body, "=")
    paren = topLevel(body, "(")
    if (paren && (!equals || paren < equals)) {
        # A function declared (or a variable constructed) here.
        name = lastName(substr(body, 1, paren - 1))
        prefix = before
        if (name != "" && declarator(prefix) && (inAnonymous() || hasWord(prefix, "static")))
            record(name, "function", lineOf(name), "")
        return
    }
    if (equals)
        body = substr(body, 1, equals - 1)
    name = lastName(body)
    prefix = before
    if (name == "" || !declarator(prefix) || !localVariable(text, prefix))
        return
    record(name, "variable", lineOf(name), "")
}

# The head of a definition with a body, `{` after it (normalised, its
# template and macro heads stripped; special: it was `template <>`); sets
# pushKind and pushTail (whether the definition runs on to a `;` after its
# body).
function definition(text, special,    body, equals, paren, name, prefix) {
    pushKind = "o"; pushTail = 0
    body = text
    if (body == "")
        return
    # A constructor's member (or base) with a braced initialiser.
    if (body ~ /\)( [a-z]+)* ?: ?[A-Za-z_]/ && body ~ /[A-Za-z_0-9>]$/) {
        pushKind = "m"
        return
    }
    if (!anonymous && body !~ /static|const/) {
        # Nothing in it is file-local: only whether a `;` follows its body counts.
        equals = topLevel(body, "=")
        paren = topLevel(body, "(")
        pushTail = body ~ /^(typedef )?(class|struct|union|enum)( |$)/ || !paren || (equals && equals < paren)
        return
    }
    if (body ~ /^((static|const|constexpr|thread_local|typedef) )*(class|struct|union|enum)( |$)/) {
        # A variable may follow its body: `const struct { ... } kTable[] = ...;`.
        pushTail = body !~ /^typedef / && (inAnonymous() || body ~ /^(static|const)/) ? 2 : 1
        sub(/^((static|const|constexpr|thread_local|typedef) )*/, "", body)
        if (body ~ /^enum/ && body !~ /^enum (class|struct)( |$)/ && inAnonymous()) {
            pushKind = "e"
            enumText = ""
            enumFragments = 0
        }
        sub(/^(class|struct|union|enum( class| struct)?) ?/, "", body)
        body = stripHeads(body)
        if (special || !match(body, /^[A-Za-z_][A-Za-z_0-9]*/))
            return
        name = substr(body, 1, RLENGTH)
        if (substr(body, RLENGTH + 1) ~ /^ ?(<|::)/ || name == "final" || !inAnonymous())
            return
        record(name, "type", lineOf(name), "")
        return
    }
    if (special)
        return
    if (pointerVariable(text, body)) {
        pushTail = 1
        return
    }
    equals = topLevel(body, "=")
    paren = topLevel(body, "(")
    if (equals && (!paren || equals < paren)) {
        pushTail = 1
        name = lastName(substr(body, 1, equals - 1))
        prefix = before
        if (name != "" && declarator(prefix) && localVariable(text, prefix))
            record(name, "variable", lineOf(name), "")
        return
    }
    if (paren) {
        prefix = substr(body, 1, paren - 1)
        # Operators are told apart by their operands' types, which are not read.
        if (prefix ~ /operator ?[^A-Za-z_0-9 ]* ?$/)
            return
        name = lastName(prefix)
        prefix = before
        if (name == "" || !declarator(prefix))
            return
        if (inAnonymous() || hasWord(prefix, "static"))
            record(name, "function", lineOf(name), "")
        return
    }
    # A variable with a braced initialiser.
    pushTail = 1
    name = lastName(body)
    prefix = before
    if (name != "" && declarator(prefix) && localVariable(text, prefix))
        record(name, "variable", lineOf(name), "")
}

# The values of an unscoped enum in an anonymous namespace.
function enumerators(    count, items, i, item) {
    count = split(enumText, items, ",")
    for (i = 1; i <= count; i++) {
        item = normalise(items[i])
        if (match(item, /^[A-Za-z_][A-Za-z_0-9]*/))
            record(substr(item, 1, RLENGTH), "enumerator", enumLineOf(substr(item, 1, RLENGTH)), "")
    }
}

function enumLineOf(word,    i) {
    for (i = 1; i <= enumFragments; i++)
        if (hasWord(enumFragmentText[i], word))
            return enumFragmentLine[i]
    return FNR
}

function enumAppend(text) {
    if (text ~ /[^ \t]/) {
        enumFragmentText[++enumFragments] = text
        enumFragmentLine[enumFragments] = FNR
    }
    enumText = enumText " " text
}

# The line with each opening macro's name replaced by `{` (its arguments
# then sit in the body it opens) and each closing macro's call by `}`.
function expandMacros(s,    out, name) {
    out = ""
    while (match(s, /[A-Za-z_][A-Za-z_0-9]*/)) {
        name = substr(s, RSTART, RLENGTH)
        out = out substr(s, 1, RSTART - 1)
        s = substr(s, RSTART + RLENGTH)
        if ((name in openingMacro) && s ~ /^ ?\(/)
            out = out "{"
        else if ((name in closingMacro) && s ~ /^ ?\( ?\)/) {
            sub(/^ ?\( ?\)/, "", s)
            out = out "}"
        } else
            out = out name
    }
    return out s
}

function namespaceKind(k) {
    return k == "a" || k == "n" || k == "x"
}

# The braces and statements of one cleaned line.
function scan(s,    c, pre, head) {
    while (s != "") {
        if (depth > 0 && !namespaceKind(kind[depth])) {
            # Inside a body only its braces count.
            if (!match(s, /[{}]/)) {
                if (depth == enumDepth)
                    enumAppend(s)
                return
            }
            c = substr(s, RSTART, 1)
            if (depth == enumDepth)
                enumAppend(substr(s, 1, RSTART - 1))
            s = substr(s, RSTART + 1)
            if (c == "{") {
                push("o")
                continue
            }
            if (depth == enumDepth) {
                enumerators()
                enumDepth = 0
            }
            if (tail[depth])
                skipToSemi = tail[depth]
            if (kind[depth] == "m")
                afterMember = 1
            pop()
            continue
        }
        if (!match(s, /[{};]/)) {
            if (skipToSemi == 2)
                tailText = tailText " " s
            else if (!skipToSemi)
                append(s)
            return
        }
        c = substr(s, RSTART, 1)
        pre = substr(s, 1, RSTART - 1)
        s = substr(s, RSTART + 1)
        if (afterMember) {
            # After a member's braced initialiser: another one, or the body.
            afterMember = 0
            if (c == "{") {
                append(pre)
                push(normalise(stmt) ~ /[A-Za-z_0-9>]$/ ? "m" : "o")
                clearStatement()
                continue
            }
        }
        if (skipToSemi) {
            # What follows a class's or an initialiser's body up to its `;`:
            # the name of a variable of that class, if it is one.
            pre = tailText " " pre
            tailText = ""
            if (skipToSemi == 2 && match(pre, /^[ *&]*(const )?[A-Za-z_][A-Za-z_0-9]*/)) {
                sub(/^[ *&]*(const )?/, "", pre)
                match(pre, /^[A-Za-z_][A-Za-z_0-9]*/)
                record(substr(pre, 1, RLENGTH), "variable", FNR, "")
            }
            skipToSemi = 1
            if (c == ";")
                skipToSemi = 0
            else if (c == "{")
                push("o")
            else {
                skipToSemi = 0
                pop()
            }
            clearStatement()
            continue
        }
        append(pre)
        if (c == ";") {
            declaration(stmt)
        } else if (c == "}") {
            pop()
        } else {
            head = stripHeads(normalise(stmt))
            if (head ~ /^(inline )?namespace$/) {
                push("a")
            } else if (head ~ /^(inline )?namespace [A-Za-z_][A-Za-z_0-9:]*$/) {
                push("n")
                sub(/^(inline )?namespace /, "", head)
                spaceName[depth] = head
                opened[FILENAME] = opened[FILENAME] "|" scope()
            } else if (head ~ /^extern ""$/) {
                push("x")
            } else {
                definition(head, isSpecialisation)
                push(pushKind)
                tail[depth] = pushTail
                if (pushKind == "e")
                    enumDepth = depth
            }
        }
        clearStatement()
    }
}

FNR == 1 {
    resetFile()
    folder = folderOf(FILENAME)
}

# A file that opens a namespace for the rest of itself compiles alone (the
# build reads its lines as they stand, comments and all); one that does so
# inside a body sees that namespace's names from outside it.
/^using namespace / {
    alone[FILENAME] = 1
}

/using namespace [A-Za-z_][A-Za-z_0-9:]* ?;/ {
    directive = $0
    sub(/.*using namespace /, "", directive)
    sub(/ ?;.*/, "", directive)
    sub(/.*::/, "", directive)
    used[FILENAME] = used[FILENAME] "|" directive "|"
}

{
    line = $0
    if (inBlock) {
        at = index(line, "*/")
        if (!at)
            next
        line = substr(line, at + 2)
        inBlock = 0
    }
    if (rawEnd != "") {
        at = index(line, rawEnd)
        if (!at)
            next
        line = substr(line, at + length(rawEnd))
        rawEnd = ""
    }
    if (continued || line ~ /^[ \t]*#/) {
        continued = line ~ /\\$/
        next
    }
    if (line ~ /["'\/]/)
        line = clean(line)
    if (macros != "" && line ~ macros)
        line = expandMacros(line)
    scan(line)
}

# Whether the file opens the namespace or one inside it.
function opens(file, space) {
    return index(opened[file] "|", "|" space "|") || index(opened[file], "|" space "::")
}

# Whether either file brings the namespace's names into an outer scope with
# a using-directive (the directive's last part is compared).
function brought(fileA, fileB, space) {
    sub(/.*::/, "", space)
    return index(used[fileA], "|" space "|") || index(used[fileB], "|" space "|")
}

# Whether the definitions in files a and b meet in one unit: in the same
# namespace, or one in a namespace inside the other's, where the other's
# file opens that inner namespace too or either file brings its names out.
function meet(fileA, spaceA, fileB, spaceB) {
    if (spaceA == spaceB)
        return 1
    if (index(spaceB "::", spaceA "::") == 1)
        return opens(fileA, spaceB) || brought(fileA, fileB, spaceB)
    if (index(spaceA "::", spaceB "::") == 1)
        return opens(fileB, spaceA) || brought(fileA, fileB, spaceA)
    return 0
}

END {
    for (key in defined) {
        n = 0
        for (i = 1; i <= defined[key]; i++)
            if (!(defFile[key, i] in alone)) {
                n++
                defFile[key, n] = defFile[key, i]
                defLine[key, n] = defLine[key, i]
                defScope[key, n] = defScope[key, i]
                defWhat[key, n] = defWhat[key, i]
                defText[key, n] = defText[key, i]
            }
        if (n < 2)
            continue
        places = ""
        for (i = 1; i <= n; i++) {
            clash = 0
            for (j = 1; j <= n && !clash; j++) {
                if (i == j || !meet(defFile[key, i], defScope[key, i], defFile[key, j], defScope[key, j]))
                    continue
                # The same alias twice is allowed in one unit.
                if (defWhat[key, i] == "alias" && defText[key, i] == defText[key, j])
                    continue
                clash = 1
            }
            if (clash)
                places = places (places == "" ? "" : ", ") defFile[key, i] ":" defLine[key, i]
        }
        if (places != "") {
            split(key, parts, SUBSEP)
            print parts[1] "\t" parts[2] "\t" places
        }
    }
}
