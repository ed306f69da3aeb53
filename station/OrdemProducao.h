#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

// Rules of a box's production order that need neither a run nor a database.
// The run's routines that use them are in OrdemProducao.cpp.

struct TLimitesPeso {
    double minimo = 0;
    double maximo = 0;
};

// The box's weight limits (kg): the item's own when above zero, else 70 % and
// 170 % of the product's gross weight.
TLimitesPeso LimitesPeso(double limiteMinimoItem, double limiteMaximoItem, double pesoBruto);

// What the expiry date of a box is made of.
struct TValidade {
    bool reprocessoOuCarcaca = false;   // line "RE" or product origin "T"
    QVariant dataValidadeItem;          // the order's computed expiry, may be null
    QVariant diasValidade;              // the item's days, else the product's; may be null
    QDateTime p_data;                   // the production date
};

// The expiry date of a box; null when nothing gives one. `diasProduto` looks
// up the product's own days of validity (null when it has none) and is only
// called when the order leaves no other way.
QVariant DataValidadeCaixa(const TValidade& v, const std::function<QVariant()>& diasProduto);

// True when the item's lot parameter becomes the box's: not on a "RE" line,
// not for carcasses ("T"), and only when the item has one.
bool UsaParametroLote(const QString& operacao, const QString& origem, bool possuiParametroLote);
