#pragma once

class QQmlEngine;

// What every engine that loads Imlet's views needs: the module's own QML
// files are found through the resource root.
void setUpQmlEngine(QQmlEngine &engine);
