#pragma once
// The runtime's ScriptingInvoker: calls go to Scripting::InvokeMethod,
// handles and threads to the runtime's own operations.
class ScriptingInvoker;

ScriptingInvoker& GetKavexScriptingInvoker();
